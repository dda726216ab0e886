#include "Checks.h"
#include "Report.h"
#include "support/MessagePump.h"
#include "support/ProcessProbes.h"

namespace conformance
{
void checkManyInstances (Bundle& bundle)
{
    const juce::String area = "16 instances";
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < 16; ++i)
        if (auto instance = instantiate (bundle))
            instances.push_back (std::move (instance));

    if (! check (area, bundle.name, "16 instances in one process", instances.size() == 16, juce::String ((int) instances.size())))
        return;

    std::vector<juce::AudioPluginInstance*> raw;
    for (auto& instance : instances)
    {
        instance->prepareToPlay (48000.0, 256);
        raw.push_back (instance.get());
    }

    OpenCounter pageOpens (bundle.pageIndex);
    const auto logFile = updateLog();
    const auto processesBefore = webProcesses().size();
    const auto descriptorsBefore = openFileDescriptors();
    {
        AudioThread audio (raw, 2, 256);
        std::vector<std::unique_ptr<OpenEditor>> editors;
        for (auto& instance : instances)
        {
            editors.push_back (std::make_unique<OpenEditor> (*instance));
            pumpMessagesFor (30);
        }

        const auto allEditors = std::all_of (editors.begin(), editors.end(), [] (auto& e) { return e->editor != nullptr; });
        check (area, bundle.name, "16 editors open", allEditors);

        const auto allUp = pumpMessagesUntil ([&] { return webProcesses().size() >= processesBefore + 16 && pageOpens.count() >= 16; },
                                              90000);
        check (area, bundle.name, "one browser process per editor", webProcesses().size() == processesBefore + 16, juce::String ((int) webProcesses().size()) + " browser processes");
        check (area, bundle.name, "the page loads in each", allUp && pageOpens.count() >= 16, "index.html served " + juce::String (pageOpens.count()) + " times");

        pumpMessagesUntil ([&] { return countLines (logFile, "update check start") > 0 && countLines (logFile, "") >= 2; },
                           20000);
        pumpMessagesFor (500);
        const auto attempts = countLines (logFile, "update check start");
        check (area, bundle.name, "exactly one updater attempt in the process", attempts == 1, juce::String (attempts) + " \"update check start\" lines in " + logFile.getFullPathName());

        pumpMessagesFor (300);
        audio.stop();
        check (area, bundle.name, "every instance processes bit-identically meanwhile", audio.mismatches == 0 && audio.blocks >= 16, juce::String (audio.blocks.load()) + " blocks, " + juce::String (audio.mismatches.load()) + " differ");
        editors.clear();
    }

    pumpMessagesFor (200);
    for (auto& instance : instances)
        instance->releaseResources();
    instances.clear();
    const auto gone = pumpMessagesUntil ([&] { return webProcesses().size() == processesBefore; },
                                         20000);
    check (area, bundle.name, "browser processes end with their instances", gone, juce::String ((int) webProcesses().size()) + " left");
    const auto descriptorsAfter = openFileDescriptors();
    check (area, bundle.name, "no file descriptors left per instance", descriptorsAfter - descriptorsBefore < 16, juce::String (descriptorsBefore) + " open before, " + juce::String (descriptorsAfter) + " after");
}
}
