#include "Checks.h"
#include "Report.h"

namespace conformance
{
void checkScan (Bundle& bundle)
{
    const juce::String area = "scan";
    auto found = scan (bundle);
    if (! check (area, bundle.name, "one plug-in in the bundle", found.size() == 1, juce::String (found.size()) + " found"))
        return;

    const auto& d = *found[0];
    check (area, bundle.name, "name Vexilune", d.name == "Vexilune", d.name);
    check (area, bundle.name, "vendor Quorl", d.manufacturerName == "Quorl", d.manufacturerName);
    check (area, bundle.name, "not an instrument", ! d.isInstrument);
    if (bundle.name == "VST3")
    {
        check (area, bundle.name, "version 1.0.0", d.version == "1.0.0", d.version);
        check (area, bundle.name, "category Fx|Analyzer", d.category == "Fx|Analyzer", d.category);
    }

    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, "instantiates", instance != nullptr))
        return;

    check (area, bundle.name, "no MIDI in or out", ! instance->acceptsMidi() && ! instance->producesMidi());
    check (area, bundle.name, juce::String (numOwnParameters) + " parameters by name", ownParameters (*instance).size() == numOwnParameters, juce::String ((int) ownParameters (*instance).size()) + " of " + juce::String (instance->getParameters().size()));

    using Set = juce::AudioChannelSet;
    struct LayoutCase
    {
        const char* name;
        Set in, out;
        bool accepted;
    };
    const LayoutCase cases[] {
        { "stereo/stereo accepted", Set::stereo(), Set::stereo(), true },
        { "mono/mono accepted", Set::mono(), Set::mono(), bundle.negotiatesLayouts },
        { "mono->stereo refused", Set::mono(), Set::stereo(), false },
        { "stereo->mono refused", Set::stereo(), Set::mono(), false },
        { "5.1 refused", Set::create5point1(), Set::create5point1(), false },
        // A VST3 host may switch buses off at will (activateBus); an LV2 port set is fixed.
        { "disabled refused", Set::disabled(), Set::disabled(), bundle.negotiatesLayouts },
    };
    for (const auto& c : cases)
    {
        const auto supported = instance->checkBusesLayoutSupported (layoutOf (c.in, c.out));
        juce::String name (c.name);
        if (! bundle.negotiatesLayouts && c.in == Set::mono() && c.out == Set::mono())
            name = "mono/mono refused (fixed stereo ports)";
        if (c.in.isDisabled() && c.accepted)
            name = "disabled buses accepted by bus deactivation";
        check (area, bundle.name, name, supported == c.accepted, supported ? "accepted" : "refused");
    }

    if (bundle.negotiatesLayouts && instance->setBusesLayout (layoutOf (Set::disabled(), Set::disabled())))
    {
        // With no channels of its own nothing comes out but the input or the host's silence, and
        // once its buses are back it passes audio through again.
        instance->prepareToPlay (48000.0, 512);
        juce::Random random (12);
        int foreign = 0;
        for (int block = 0; block < 10; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
            const juce::AudioBuffer<float> original (buffer);
            juce::MidiBuffer midi;
            instance->processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 512; ++i)
                    if (const auto out = buffer.getSample (channel, i);
                        ! juce::exactlyEqual (out, 0.0f) && ! juce::exactlyEqual (out, original.getSample (channel, i)))
                        ++foreign;
        }
        instance->releaseResources();
        check (area, bundle.name, "processes with its buses switched off", foreign == 0, "10 blocks, " + juce::String (foreign) + " samples neither input nor silence");

        const auto restored = instance->setBusesLayout (layoutOf (Set::stereo(), Set::stereo()));
        instance->prepareToPlay (48000.0, 512);
        const auto passes = restored && passesThrough (*instance, 2, 512, random);
        instance->releaseResources();
        check (area, bundle.name, "passes audio again with its buses back on", passes);
    }
}
}
