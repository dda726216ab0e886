#include "HostHarness.h"

#include <cstring>
#include <iostream>

namespace conformance
{
namespace
{
    // White noise that blocks copy from at random offsets.
    struct Noise
    {
        std::vector<float> samples;

        Noise()
        {
            juce::Random random (7);
            samples.resize (1 << 16);
            for (auto& s : samples)
                s = random.nextFloat() * 2.0f - 1.0f;
        }

        void fill (juce::AudioBuffer<float>& buffer, juce::Random& random) const
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                const auto offset = (size_t) random.nextInt ((int) samples.size() - buffer.getNumSamples());
                std::memcpy (buffer.getWritePointer (channel), samples.data() + offset, (size_t) buffer.getNumSamples() * sizeof (float));
            }
        }
    };

    const Noise noise;
}

std::vector<Bundle> builtBundles()
{
    std::vector<Bundle> bundles;
    const juce::File vst3 (VEXILUNE_VST3_BUNDLE), lv2 (VEXILUNE_LV2_BUNDLE);
    bundles.push_back ({ "VST3", std::make_unique<juce::VST3PluginFormat>(), vst3, vst3.getChildFile ("Contents/Resources/web/index.html"), true });
    // An LV2 bundle declares fixed stereo ports.
    bundles.push_back ({ "LV2", std::make_unique<juce::LV2PluginFormat>(), lv2, lv2.getChildFile ("Resources/web/index.html"), false });
    return bundles;
}

juce::OwnedArray<juce::PluginDescription> scan (Bundle& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    bundle.format->findAllTypesForFile (found, bundle.path.getFullPathName());
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (Bundle& bundle, double sampleRate, int blockSize)
{
    auto found = scan (bundle);
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = bundle.format->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        std::cerr << "cannot instantiate " << bundle.name << ": " << error << std::endl;
    return instance;
}

std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> found;
    for (const auto& spec : parameterTable)
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == spec.name)
            {
                found.push_back (parameter);
                break;
            }
    return found;
}

juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

bool passesThrough (juce::AudioPluginInstance& instance, int channels, int samples, juce::Random& random, bool bypassed)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    noise.fill (buffer, random);
    const juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;

    {
        // As the framework's own players do: the host format re-prepares under this lock when
        // the plug-in asks for a restart from the message thread.
        const juce::ScopedLock lock (instance.getCallbackLock());
        if (bypassed)
            instance.processBlockBypassed (buffer, midi);
        else
            instance.processBlock (buffer, midi);
    }

    for (int channel = 0; channel < channels; ++channel)
        if (std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel), (size_t) samples * sizeof (float)) != 0)
            return false;
    return true;
}
}
