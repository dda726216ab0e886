#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct ExpectedParameter { const char* name; float defaultValue; };

// Names and normalised defaults in parameter order.
const ExpectedParameter expectedParameters[] {
    { "Energy", 0.5f }, { "Chaos", 0.3f }, { "Depth", 0.5f }, { "Pulse", 0.4f }, { "Bloom", 0.3f },
    { "Particle Size", 0.027f }, { "Vignette", 0.65f }, { "Stars", 0.5f }, { "Web Distance", 0.389f },
    { "Web Brightness", 0.6f }, { "Wave Scale", 0.4f }, { "Wave Smooth", 0.355f }, { "Wave Opacity", 0.5f },
    { "Wave Speed", 0.333f }, { "Displacement", 0.1f }, { "Noise Speed", 0.25f }, { "Orbit", 0.24f },
    { "Cam Breathe", 0.267f }, { "Color Shift", 0.15f }, { "Bass React", 0.45f }, { "Mid React", 0.25f },
    { "High React", 0.2f }, { "Visual Mode", 0.0f }, { "Palette", 0.0f }, { "Auto-Pilot", 0.0f },
    { "Magic Mode", 0.0f }, { "Blitz Mode", 0.0f },
};

struct Bundle
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String path;
};

std::vector<Bundle> builtBundles()
{
    std::vector<Bundle> bundles;
    bundles.push_back ({ std::make_unique<juce::VST3PluginFormat>(), juce::File (VEXILUNE_VST3_BUNDLE).getFullPathName() });
    bundles.push_back ({ std::make_unique<juce::LV2PluginFormat>(), juce::File (VEXILUNE_LV2_BUNDLE).getFullPathName() });
    return bundles;
}

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

void processOneBlock (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
    instance.releaseResources();
}

std::unique_ptr<juce::PluginDescription> describe (Bundle& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    bundle.format->findAllTypesForFile (found, bundle.path);
    return found.isEmpty() ? nullptr : std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (Bundle& bundle, double sampleRate = 48000.0, int blockSize = 512)
{
    const auto description = describe (bundle);
    if (description == nullptr)
        return nullptr;

    juce::String error;
    auto instance = bundle.format->createInstanceFromDescription (*description, sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}
}

TEST (HostedPlugin, ScanReportsTheIdentity)
{
    for (auto& bundle : builtBundles())
    {
        SCOPED_TRACE (bundle.format->getName().toStdString());
        ASSERT_TRUE (juce::File (bundle.path).isDirectory()) << bundle.path;
        const auto description = describe (bundle);
        ASSERT_NE (description, nullptr);
        EXPECT_EQ (description->name, "Vexilune");
        EXPECT_EQ (description->manufacturerName, "Quorl");
        EXPECT_FALSE (description->isInstrument);

        if (bundle.format->getName() == "VST3")
        {
            EXPECT_EQ (description->version, "1.0.0");
            EXPECT_EQ (description->category, "Fx|Analyzer");
        }
    }
}

TEST (HostedPlugin, ExposesTheParametersInOrderWithTheirDefaults)
{
    for (auto& bundle : builtBundles())
    {
        SCOPED_TRACE (bundle.format->getName().toStdString());
        auto instance = instantiate (bundle);
        ASSERT_NE (instance, nullptr);
        EXPECT_FALSE (instance->acceptsMidi());
        EXPECT_FALSE (instance->producesMidi());

        EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
        EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

        // VST3 keeps the parameter order; the LV2 host lists them by symbol, so match by name.
        const auto& parameters = instance->getParameters();
        ASSERT_GE (parameters.size(), 27);
        const auto isVst3 = bundle.format->getName() == "VST3";
        for (int i = 0; i < 27; ++i)
        {
            const auto& expected = expectedParameters[i];
            auto* parameter = isVst3 ? parameters[i] : findByName (*instance, expected.name);
            ASSERT_NE (parameter, nullptr) << expected.name;
            EXPECT_EQ (parameter->getName (100), expected.name) << i;
            // The live value sits on the parameter's 0.01 grid (0.027 reads 0.03).
            const auto snapped = i < 22 ? std::round (expected.defaultValue * 100.0f) / 100.0f : expected.defaultValue;
            EXPECT_NEAR (parameter->getValue(), snapped, 1.0e-6f) << expected.name;
        }
    }
}

TEST (HostedPlugin, AudioPassesBitIdenticalInMonoAndStereo)
{
    for (auto& bundle : builtBundles())
    {
        SCOPED_TRACE (bundle.format->getName().toStdString());
        auto instance = instantiate (bundle);
        ASSERT_NE (instance, nullptr);

        // An LV2 bundle declares fixed stereo ports; the VST3 negotiates mono too.
        std::vector<juce::AudioChannelSet> sets { juce::AudioChannelSet::stereo() };
        if (bundle.format->getName() == "VST3")
            sets.push_back (juce::AudioChannelSet::mono());

        for (const auto& set : sets)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            ASSERT_TRUE (instance->setBusesLayout (layout)) << set.getDescription();
            instance->prepareToPlay (48000.0, 512);

            juce::Random random (11);
            for (int block = 0; block < 20; ++block)
            {
                juce::AudioBuffer<float> buffer (set.size(), 512);
                for (int channel = 0; channel < set.size(); ++channel)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
                const juce::AudioBuffer<float> original (buffer);
                juce::MidiBuffer midi;

                instance->processBlock (buffer, midi);

                for (int channel = 0; channel < set.size(); ++channel)
                    ASSERT_EQ (std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel), 512 * sizeof (float)), 0)
                        << set.getDescription() << " channel " << channel << " block " << block;
            }
            instance->releaseResources();
        }

        juce::AudioProcessor::BusesLayout mismatched;
        mismatched.inputBuses.add (juce::AudioChannelSet::mono());
        mismatched.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_FALSE (instance->checkBusesLayoutSupported (mismatched));
    }
}

TEST (HostedPlugin, StateRoundTripsBetweenInstances)
{
    for (auto& bundle : builtBundles())
    {
        SCOPED_TRACE (bundle.format->getName().toStdString());
        auto source = instantiate (bundle);
        auto target = instantiate (bundle);
        ASSERT_NE (source, nullptr);
        ASSERT_NE (target, nullptr);

        for (int i = 0; i < 27; ++i)
            findByName (*source, expectedParameters[i].name)->setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);
        processOneBlock (*source); // LV2 reads its control ports while it runs

        juce::MemoryBlock state;
        source->getStateInformation (state);
        target->setStateInformation (state.getData(), (int) state.getSize());
        processOneBlock (*target);

        for (const auto& expected : expectedParameters)
            EXPECT_NEAR (findByName (*target, expected.name)->getValue(), findByName (*source, expected.name)->getValue(), 1.0e-6f)
                << expected.name;
    }
}
