#include "audio/VexiluneProcessor.h"

#include <gtest/gtest.h>

// The page computes the plug-in's spectrum itself when it renders a track to video. This test
// runs a fixed stereo signal through the processor and keeps the samples and the bytes after
// every analysis pass in a file that the page's unit tests read, so that both sides are held
// to the same bytes. VEXILUNE_UPDATE_FIXTURES=1 rewrites the file after a deliberate change.
namespace
{
constexpr int passes = 8;
constexpr int blockSize = 512;

// A rising tone on the left, a steady tone with bursts of noise on the right, a click at the
// start of pass 3 on both; quantised to 16 bits so that the file holds exactly what was fed.
juce::AudioBuffer<float> fixtureSignal()
{
    const auto numSamples = passes * spectrum::fftSize;
    juce::AudioBuffer<float> signal (2, numSamples);
    juce::Random random (14);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / 48000.0;
        const auto chirp = 0.5 * std::sin (juce::MathConstants<double>::twoPi * (200.0 + 4000.0 * t) * t);
        const auto burst = (i / 1024) % 3 == 0 ? 0.3 * (2.0 * random.nextDouble() - 1.0) : 0.0;
        const auto tone = 0.2 * std::sin (juce::MathConstants<double>::twoPi * 1500.0 * t);
        const auto click = i == 3 * spectrum::fftSize ? 0.9 : 0.0;
        const auto quantise = [] (double x) { return (float) juce::roundToInt (juce::jlimit (-1.0, 1.0, x) * 32767.0) / 32768.0f; };
        signal.setSample (0, i, quantise (chirp + click));
        signal.setSample (1, i, quantise (tone + burst + click));
    }
    return signal;
}

juce::String base64OfChannel (const juce::AudioBuffer<float>& signal, int channel)
{
    juce::MemoryOutputStream bytes;
    for (int i = 0; i < signal.getNumSamples(); ++i)
        bytes.writeShort ((short) juce::roundToInt (signal.getSample (channel, i) * 32768.0f));
    return juce::Base64::toBase64 (bytes.getData(), bytes.getDataSize());
}

juce::var fixture()
{
    const auto signal = fixtureSignal();
    VexiluneProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    juce::MidiBuffer midi;
    juce::Array<juce::var> passBytes;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, signal, channel, start, blockSize);
        processor.processBlock (block, midi);

        if ((start + blockSize) % spectrum::fftSize == 0)
        {
            juce::uint8 bytes[spectrum::numBins];
            for (size_t bin = 0; bin < (size_t) spectrum::numBins; ++bin)
                bytes[bin] = processor.spectrumBytes[bin].load();
            passBytes.add (juce::Base64::toBase64 (bytes, sizeof (bytes)));
        }
    }

    auto fixture = std::make_unique<juce::DynamicObject>();
    fixture->setProperty ("sampleRate", 48000);
    fixture->setProperty ("left", base64OfChannel (signal, 0));
    fixture->setProperty ("right", base64OfChannel (signal, 1));
    fixture->setProperty ("passes", passBytes);
    return juce::var (fixture.release());
}

juce::MemoryBlock bytesOf (const juce::var& base64)
{
    juce::MemoryOutputStream bytes;
    juce::Base64::convertFromBase64 (bytes, base64.toString());
    return bytes.getMemoryBlock();
}
}

TEST (SpectrumFixture, PageFixtureHoldsThePluginBytesForTheFixtureSignal)
{
    const juce::File file (VEXILUNE_PAGE_FIXTURES "/spectrum-fixture.json");
    const auto computed = fixture();

    if (juce::SystemStats::getEnvironmentVariable ("VEXILUNE_UPDATE_FIXTURES", {}) == "1")
    {
        ASSERT_TRUE (file.replaceWithText (juce::JSON::toString (computed, true) + "\n", false, false, "\n"));
    }

    // Builds of other settings (the sanitizers' Debug build) may round a level the other way.
    const auto stored = juce::JSON::parse (file);
    EXPECT_EQ (stored["left"], computed["left"]);
    EXPECT_EQ (stored["right"], computed["right"]);
    ASSERT_EQ (stored["passes"].size(), computed["passes"].size())
        << "the plug-in's spectrum changed; rerun with VEXILUNE_UPDATE_FIXTURES=1 and check the page's analysis tests";
    for (int pass = 0; pass < computed["passes"].size(); ++pass)
    {
        const auto want = bytesOf (stored["passes"][pass]), got = bytesOf (computed["passes"][pass]);
        ASSERT_EQ (want.getSize(), got.getSize());
        for (size_t bin = 0; bin < got.getSize(); ++bin)
            ASSERT_LE (std::abs ((int) (juce::uint8) want[bin] - (int) (juce::uint8) got[bin]), 1)
                << "pass " << pass << ", bin " << bin << ": the plug-in's spectrum changed; rerun with VEXILUNE_UPDATE_FIXTURES=1";
    }
}
