/*
 * Hosts the built VST3 and LV2 bundles through JUCE plug-in formats, the same way a DAW loads
 * them. It checks the scanned identity, the parameter list and its defaults against
 * `parameterTable`, bit-exact audio pass-through, a state round trip, and named choice steps in
 * the VST3. `builtBundles` makes new format objects on each call, `describe` scans a bundle, and
 * `instantiate` builds an instance at 48 kHz with 512-sample blocks. Parameters are found by
 * display name because the LV2 host does not keep the table's order.
 */
#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Move-only because it owns its format; each test loops over a fresh set.
struct Bundle
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String path;
};

// VST3 comes first, which the choice test relies on when it takes `front()`.
std::vector<Bundle> builtBundles()
{
    std::vector<Bundle> bundles;
    bundles.push_back ({ std::make_unique<juce::VST3PluginFormat>(), juce::File (VEXILUNE_VST3_BUNDLE).getFullPathName() });
    bundles.push_back ({ std::make_unique<juce::LV2PluginFormat>(), juce::File (VEXILUNE_LV2_BUNDLE).getFullPathName() });
    return bundles;
}

// Returns the first parameter whose name, truncated to 100 characters, matches, or nullptr when
// none does.
juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

// Prepares, runs one silent block and releases, so the LV2 picks up values set on its control
// ports.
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
    // Takes the first type found; `removeAndReturn` moves ownership out of the OwnedArray.
    return found.isEmpty() ? nullptr : std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (Bundle& bundle, double sampleRate = 48000.0, int blockSize = 512)
{
    const auto description = describe (bundle);
    if (description == nullptr)
        return nullptr;

    juce::String error;
    auto instance = bundle.format->createInstanceFromDescription (*description, sampleRate, blockSize, error);
    // A non-fatal check, because a helper that returns a value cannot use ASSERT; a null result is
    // still caught by the caller's `ASSERT_NE`.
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
            // Version and category are checked only for VST3.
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
        // At least as many as the table, so table index i can address the first entries of the
        // VST3 list.
        ASSERT_GE (parameters.size(), (int) parameterTable.size());
        const auto isVst3 = bundle.format->getName() == "VST3";
        for (int i = 0; i < (int) parameterTable.size(); ++i)
        {
            const auto& spec = parameterTable[(size_t) i];
            auto* parameter = isVst3 ? parameters[i] : findByName (*instance, spec.name);
            ASSERT_NE (parameter, nullptr) << spec.name;
            EXPECT_EQ (parameter->getName (100), spec.name) << i;
            // The live value sits on the parameter's step grid (0.027 reads 0.03).
            const auto snapped = std::round ((spec.defaultValue - spec.minimum) / spec.step) * spec.step;
            EXPECT_NEAR (parameter->getValue(), snapped / (spec.maximum - spec.minimum), 1.0e-6f) << spec.name;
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

            // A fixed seed feeds each layout the same reproducible noise.
            juce::Random random (11);
            for (int block = 0; block < 20; ++block)
            {
                juce::AudioBuffer<float> buffer (set.size(), 512);
                for (int channel = 0; channel < set.size(); ++channel)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
                // Copied before processing; `memcmp` demands identical bits, so any gain or
                // rounding step in the signal path fails the test.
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
        // Mono input with stereo output has to be rejected.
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

        for (size_t i = 0; i < parameterTable.size(); ++i)
            findByName (*source, parameterTable[i].name)->setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);
        processOneBlock (*source); // LV2 reads its control ports while it runs

        juce::MemoryBlock state;
        source->getStateInformation (state);
        target->setStateInformation (state.getData(), (int) state.getSize());
        // The target also runs a block before it is read, for the same control-port reason as the
        // source.
        processOneBlock (*target);

        for (const auto& spec : parameterTable)
            EXPECT_NEAR (findByName (*target, spec.name)->getValue(), findByName (*source, spec.name)->getValue(), 1.0e-6f)
                << spec.name;
    }
}

// A host draws a choice's automation as steps with names ("Visual Mode: Sunburst").
TEST (HostedPlugin, TheVst3ShowsEachChoiceAsNamedSteps)
{
    // Moves the VST3 bundle out of the temporary vector before that vector is destroyed.
    auto bundle = std::move (builtBundles().front());
    ASSERT_EQ (bundle.format->getName(), "VST3");
    auto instance = instantiate (bundle);
    ASSERT_NE (instance, nullptr);

    int choices = 0;
    for (const auto& spec : parameterTable)
    {
        if (spec.kind != ParameterKind::choice)
            continue;

        ++choices;
        auto* parameter = findByName (*instance, spec.name);
        ASSERT_NE (parameter, nullptr) << spec.name;
        EXPECT_TRUE (parameter->isDiscrete()) << spec.name;
        ASSERT_EQ (parameter->getNumSteps(), spec.numChoices) << spec.name;

        for (int step = 0; step < spec.numChoices; ++step)
        {
            // Spreads the steps evenly over 0..1; with 4 choices, step 2 is 2/3, and it must read
            // as the third name both as text and after being set.
            const auto normalised = (float) step / (float) (spec.numChoices - 1);
            EXPECT_EQ (parameter->getText (normalised, 100), spec.choices[step]) << spec.name << " step " << step;
            parameter->setValueNotifyingHost (normalised);
            EXPECT_EQ (parameter->getCurrentValueAsText(), spec.choices[step]) << spec.name << " step " << step;
        }
    }
    // The table has exactly three choice parameters.
    EXPECT_EQ (choices, 3);
}
