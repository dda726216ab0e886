#include "Checks.h"
#include "Report.h"

namespace conformance
{
void checkProcessing (Bundle& bundle)
{
    const juce::String area = "processing";
    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, "instantiates", instance != nullptr))
        return;

    std::vector<juce::AudioChannelSet> sets { juce::AudioChannelSet::stereo() };
    if (bundle.negotiatesLayouts)
        sets.push_back (juce::AudioChannelSet::mono());

    juce::Random random (1234);
    for (const auto& set : sets)
    {
        const auto layoutName = set.getDescription();
        if (! check (area, bundle.name, layoutName + " layout set", instance->setBusesLayout (layoutOf (set, set))))
            continue;

        const auto channels = set.size();
        for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            std::vector<int> sizes (4096);
            for (int i = 0; i < 4096; ++i)
                sizes[(size_t) i] = i + 1;
            for (size_t i = sizes.size() - 1; i > 0; --i)
                std::swap (sizes[i], sizes[(size_t) random.nextInt ((int) i + 1)]);

            instance->prepareToPlay (rate, 4096);
            int mismatches = 0, firstMismatch = 0;
            for (const auto size : sizes)
                if (! passesThrough (*instance, channels, size, random) && mismatches++ == 0)
                    firstMismatch = size;
            instance->releaseResources();

            check (area, bundle.name, layoutName + " blocks 1..4096 shuffled @ " + juce::String (rate / 1000.0, 1) + " kHz bit-identical", mismatches == 0, mismatches == 0 ? "4096 blocks" : juce::String (mismatches) + " differ, first at " + juce::String (firstMismatch));
        }

        // Hosts prepare again on every change of rate or block size, sometimes twice in a row.
        int cycleFailures = 0, cycles = 0;
        for (const auto rate : { 44100.0, 192000.0, 48000.0, 96000.0 })
            for (const auto block : { 4096, 1, 64, 512 })
            {
                instance->prepareToPlay (rate, block);
                if (cycles % 3 == 0)
                    instance->prepareToPlay (rate, block);
                for (int i = 0; i < 3; ++i)
                    cycleFailures += passesThrough (*instance, channels, block, random) ? 0 : 1;
                instance->releaseResources();
                if (cycles++ % 4 == 0)
                    instance->releaseResources();
            }
        check (area, bundle.name, layoutName + " prepare/release cycles", cycleFailures == 0, juce::String (cycles) + " cycles, " + juce::String (cycleFailures) + " bad blocks");

        instance->prepareToPlay (48000.0, 512);
        check (area, bundle.name, layoutName + " processBlockBypassed passes through", passesThrough (*instance, channels, 512, random, true) && passesThrough (*instance, channels, 512, random, true));
        if (auto* bypass = instance->getBypassParameter())
        {
            bypass->setValueNotifyingHost (1.0f);
            const auto readsAtOnce = bypass->getValue();
            const auto bypassedOk = passesThrough (*instance, channels, 512, random) && passesThrough (*instance, channels, 512, random);
            const auto reads = bypass->getValue();
            bypass->setValueNotifyingHost (0.0f);
            const auto afterOk = passesThrough (*instance, channels, 512, random);
            check (area, bundle.name, layoutName + " host bypass parameter on/off passes through", bypassedOk && afterOk && readsAtOnce > 0.5f, "bypass reads " + juce::String (readsAtOnce) + ", after two blocks " + juce::String (reads));
        }
        instance->releaseResources();
    }
}
}
