#include "audio/VexiluneProcessor.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int toneBin = 100;

struct Analysis
{
    VexiluneProcessor processor;
    juce::MidiBuffer midi;
    int samplesFed = 0;

    Analysis() { processor.prepareToPlay (48000.0, 4096); }

    void feedTone (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        fillWithBinTone (buffer, toneBin, samplesFed);
        processor.processBlock (buffer, midi);
        samplesFed += numSamples;
    }

    void feedSilence (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        processor.processBlock (buffer, midi);
        samplesFed += numSamples;
    }

    int byteAt (int bin) const { return processor.spectrumBytes[(size_t) bin].load(); }
};

// Bytes of the tone's bin after each of the given number of frames.
std::vector<int> toneBytesOverFrames (Analysis& analysis, int frames)
{
    std::vector<int> bytes;
    for (int frame = 0; frame < frames; ++frame)
    {
        analysis.feedTone (2048);
        bytes.push_back (analysis.byteAt (toneBin));
    }
    return bytes;
}
}

TEST (Spectrum, FullLevelRisesThroughTheSmoothingAndReaches255AtTheNineteenthFrame)
{
    Analysis analysis;
    const auto bytes = toneBytesOverFrames (analysis, 19);

    EXPECT_EQ ((std::vector<int> (bytes.begin(), bytes.begin() + 5)), (std::vector<int> { 71, 123, 160, 186, 206 }));
    EXPECT_LT (bytes[17], 255);
    EXPECT_EQ (bytes[18], 255);
    EXPECT_EQ (analysis.byteAt (toneBin + 200), 0) << "a bin far from the tone stays at the floor";
}

TEST (Spectrum, SilenceAfterFullLevelFallsToZeroAtTheNineteenthFrame)
{
    Analysis analysis;
    toneBytesOverFrames (analysis, 80);
    ASSERT_EQ (analysis.byteAt (toneBin), 255);

    std::vector<int> bytes;
    for (int frame = 0; frame < 19; ++frame)
    {
        analysis.feedSilence (2048);
        bytes.push_back (analysis.byteAt (toneBin));
    }

    EXPECT_EQ ((std::vector<int> (bytes.begin(), bytes.begin() + 5)), (std::vector<int> { 184, 132, 95, 69, 49 }));
    EXPECT_GT (bytes[17], 0);
    EXPECT_EQ (bytes[18], 0);
}

TEST (Spectrum, FramesCompleteEvery2048SamplesWhateverTheBlockSize)
{
    {
        Analysis analysis;
        analysis.feedTone (4096);
        EXPECT_EQ (analysis.byteAt (toneBin), 123) << "a 4096-sample block completes two frames";
    }
    {
        Analysis analysis;
        std::vector<int> bytes;
        for (int block = 0; block < 8; ++block)
        {
            analysis.feedTone (512);
            bytes.push_back (analysis.byteAt (toneBin));
        }
        EXPECT_EQ (bytes, (std::vector<int> { 0, 0, 0, 71, 71, 71, 71, 123 }));
    }
    {
        // 3000 samples complete one frame and leave 952 gathered: 1095 more do not finish the
        // next frame, one further sample does.
        Analysis analysis;
        analysis.feedTone (3000);
        EXPECT_EQ (analysis.byteAt (toneBin), 71);
        analysis.feedTone (1095);
        EXPECT_EQ (analysis.byteAt (toneBin), 71);
        analysis.feedTone (1);
        EXPECT_EQ (analysis.byteAt (toneBin), 123);
    }
}

TEST (Spectrum, OppositeStereoChannelsCancelAndExtraChannelsAreIgnored)
{
    Analysis analysis;
    juce::AudioBuffer<float> buffer (3, 2048);
    buffer.clear();
    fillWithBinTone (buffer, toneBin, 0);
    buffer.applyGain (1, 0, 2048, -1.0f); // right = -left: the mix is zero
    analysis.processor.processBlock (buffer, analysis.midi);

    for (int bin = 0; bin < 1024; ++bin)
        ASSERT_EQ (analysis.byteAt (bin), 0) << "bin " << bin;
}

TEST (Spectrum, MonoIsAnalysedUnchangedAndAnEmptyBufferFeedsNothing)
{
    Analysis mono;
    mono.feedTone (2048, 1);
    EXPECT_EQ (mono.byteAt (toneBin), 71);

    Analysis empty;
    juce::AudioBuffer<float> noChannels (0, 2048);
    empty.processor.processBlock (noChannels, empty.midi); // zeros into the analysis
    empty.feedTone (0);
    EXPECT_EQ (empty.byteAt (toneBin), 0);
}

TEST (Spectrum, PrepareToPlayRestartsTheSmoothingButKeepsTheLastBytes)
{
    Analysis analysis;
    toneBytesOverFrames (analysis, 5);
    analysis.feedTone (1000); // half a frame gathered, then dropped by prepareToPlay

    analysis.processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (analysis.byteAt (toneBin), 206);

    analysis.samplesFed = 0;
    analysis.feedTone (2048);
    EXPECT_EQ (analysis.byteAt (toneBin), 71);
}

namespace
{
struct FakePlayHead final : juce::AudioPlayHead
{
    std::optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (position)
            return *position;
        return {};
    }
};
}

TEST (Transport, TempoAndPlayingFollowThePlayHead)
{
    VexiluneProcessor processor;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    FakePlayHead playHead;

    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.bpm.load(), 0.0);
    EXPECT_FALSE (processor.playing.load());

    processor.setPlayHead (&playHead);
    playHead.position.emplace();
    playHead.position->setIsPlaying (true);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.bpm.load(), 0.0) << "a position without tempo leaves the tempo alone";
    EXPECT_TRUE (processor.playing.load());

    playHead.position->setBpm (128.5);
    playHead.position->setIsPlaying (false);
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_EQ (processor.bpm.load(), 128.5) << "an empty block still captures the transport";
    EXPECT_FALSE (processor.playing.load());

    playHead.position.reset(); // a play head without a position changes nothing
    processor.processBlock (buffer, midi);
    processor.setPlayHead (nullptr);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.bpm.load(), 128.5);
    EXPECT_FALSE (processor.playing.load());
}

TEST (Processor, AudioPassesBitIdenticalInMonoAndStereo)
{
    for (const auto channels : { 1, 2 })
    {
        VexiluneProcessor processor;
        processor.prepareToPlay (48000.0, 4096);
        juce::Random random (42);
        juce::AudioBuffer<float> buffer (channels, 3001);
        fillWithNoise (buffer, random, 1.5f);
        buffer.setSample (0, 7, std::numeric_limits<float>::denorm_min());
        juce::AudioBuffer<float> original (buffer);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < channels; ++channel)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel), 3001 * sizeof (float)), 0);
        EXPECT_EQ (midi.getNumEvents(), 1);
    }
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    VexiluneProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    EXPECT_FALSE (processor.isBusesLayoutSupported ({})) << "missing buses count as disabled";
}

TEST (Processor, ReportsItsIdentity)
{
    VexiluneProcessor processor;
    EXPECT_EQ (processor.getName(), "Vexilune");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}
