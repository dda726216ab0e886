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

juce::String fixtureText()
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
    return juce::JSON::toString (juce::var (fixture.release()), true) + "\n";
}
}

TEST (SpectrumFixture, PageFixtureHoldsThePluginBytesForTheFixtureSignal)
{
    const juce::File file (VEXILUNE_PAGE_FIXTURES "/spectrum-fixture.json");
    const auto text = fixtureText();

    if (juce::SystemStats::getEnvironmentVariable ("VEXILUNE_UPDATE_FIXTURES", {}) == "1")
    {
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
    }

    EXPECT_EQ (file.loadFileAsString(), text)
        << "the plug-in's spectrum bytes changed; rerun with VEXILUNE_UPDATE_FIXTURES=1 and check the page's analysis tests";
}
