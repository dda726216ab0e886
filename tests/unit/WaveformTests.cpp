#include "audio/VexiluneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr int length = WaveformSnapshot::length;

// Sample n of a channel: a different soft tone on each, so that a sample out of place or from
// the wrong channel shows.
float sampleAt (int channel, int n)
{
    const auto phase = n * (channel == 0 ? 0.0517 : 0.0131) + channel;
    return (float) ((0.9 - 0.35 * channel) * std::sin (phase) * (1.0 - std::exp (-n / 400.0)));
}

struct Feed
{
    VexiluneProcessor processor;
    juce::MidiBuffer midi;
    int samplesFed = 0;

    Feed() { processor.prepareToPlay (48000.0, 4096); }

    void block (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, sampleAt (channel, samplesFed + i));
        processor.processBlock (buffer, midi);
        samplesFed += numSamples;
    }
};

// The samples of a channel that end with sample `end`: silence before the first one fed.
std::vector<float> expectedLatest (int channel, int end)
{
    std::vector<float> samples;
    for (int n = end - length; n < end; ++n)
        samples.push_back (n < 0 ? 0.0f : sampleAt (channel, n));
    return samples;
}

std::vector<float> channelOf (const WaveformSnapshot& snapshot, int channel)
{
    const auto& samples = snapshot.samples[(size_t) channel];
    return { samples.begin(), samples.end() };
}
}

TEST (Waveform, HoldsTheLatestSamplesOfEachChannelInOrderWhateverTheBlocks)
{
    struct Case
    {
        const char* name;
        int channels;
        std::vector<int> blocks;
        int published;
    };
    const Case cases[] {
        { "stereo in awkward blocks", 2, { 37, 512, 1, 1, 37, 300, 255, 257, 1, 37 }, 2 },
        { "fewer samples than the snapshot holds", 2, { 1, 37, 37, 100 }, 2 },
        { "one block longer than the snapshot", 2, { 4096, 1 }, 2 },
        { "a mono bus", 1, { 37, 512, 1, 100, 255 }, 1 },
        { "channels past the second", 3, { 37, 512, 1 }, 2 },
        { "sample by sample", 2, std::vector<int> (300, 1), 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Feed feed;
        for (const auto size : c.blocks)
        {
            feed.block (c.channels, size);
            const auto snapshot = feed.processor.waveform.latest();
            ASSERT_EQ (snapshot.numChannels, c.published) << "after " << feed.samplesFed << " samples";
            for (int channel = 0; channel < c.published; ++channel)
                ASSERT_EQ (channelOf (snapshot, channel), expectedLatest (channel, feed.samplesFed))
                    << "channel " << channel << " after " << feed.samplesFed << " samples";
        }
    }
}

TEST (Waveform, NonFiniteSamplesPublishAsZeroAndTheRestClampsToPlusMinusOne)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, float>> cases {
        { nan, 0.0f },
        { infinity, 0.0f },
        { -infinity, 0.0f },
        { 1.5f, 1.0f },
        { -40.0f, -1.0f },
        { 1.0f, 1.0f },
        { -0.25f, -0.25f },
        { 1.0e-6f, 1.0e-6f },
        { std::numeric_limits<float>::max(), 1.0f },
    };

    Feed feed;
    juce::AudioBuffer<float> buffer (2, (int) cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        buffer.setSample (0, (int) i, cases[i].first);
        buffer.setSample (1, (int) i, -cases[i].first);
    }
    const juce::AudioBuffer<float> original (buffer);
    feed.processor.processBlock (buffer, feed.midi);

    const auto snapshot = feed.processor.waveform.latest();
    const auto first = (size_t) length - cases.size();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ (snapshot.samples[0][first + i], cases[i].second) << "case " << i;
        EXPECT_EQ (snapshot.samples[1][first + i], -cases[i].second) << "case " << i;
    }

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel), cases.size() * sizeof (float)), 0)
            << "the audio passes untouched";
}

TEST (Waveform, PrepareToPlayDropsTheGatheredSamplesButKeepsTheLastSnapshot)
{
    Feed feed;
    feed.block (2, 1000);
    const auto before = feed.processor.waveform.latest();

    feed.processor.prepareToPlay (44100.0, 512);
    const auto kept = feed.processor.waveform.latest();
    EXPECT_EQ (kept.numChannels, 2);
    EXPECT_EQ (channelOf (kept, 0), channelOf (before, 0));

    feed.block (1, 10);
    const auto after = feed.processor.waveform.latest();
    ASSERT_EQ (after.numChannels, 1);
    for (int i = 0; i < length - 10; ++i)
        ASSERT_EQ (after.samples[0][(size_t) i], 0.0f) << "sample " << i;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (after.samples[0][(size_t) (length - 10 + i)], sampleAt (0, 1000 + i));
}

TEST (Waveform, ABlockWithoutChannelsPublishesNoneAndAnEmptyBlockChangesNothing)
{
    Feed feed;
    feed.block (2, 300);
    feed.block (2, 0);
    EXPECT_EQ (feed.processor.waveform.latest().numChannels, 2);
    EXPECT_EQ (channelOf (feed.processor.waveform.latest(), 1), expectedLatest (1, 300));

    feed.block (0, 64);
    EXPECT_EQ (feed.processor.waveform.latest().numChannels, 0);

    // A channel that comes back starts from silence: the blocks without it count as silent.
    feed.block (2, 100);
    const auto snapshot = feed.processor.waveform.latest();
    ASSERT_EQ (snapshot.numChannels, 2);
    const auto right = channelOf (snapshot, 1);
    for (int i = 0; i < length; ++i)
    {
        const auto n = feed.samplesFed - length + i;
        const auto expected = n >= 300 && n < 364 ? 0.0f : sampleAt (1, n);
        ASSERT_EQ (right[(size_t) i], expected) << "sample " << i;
    }
}
