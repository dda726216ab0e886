// What every part of the suite shares to host the built bundles: the bundles, instances, their
// own parameters in table order, audio that must pass bit-identical, a host's audio thread and
// an editor in a window of its own.
#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace conformance
{
constexpr auto numOwnParameters = parameterTable.size();

inline bool isContinuous (size_t index) { return parameterTable[index].kind == ParameterKind::continuous; }

struct Bundle
{
    juce::String name;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::File path;
    juce::File pageIndex;
    bool negotiatesLayouts;
};

std::vector<Bundle> builtBundles();
juce::OwnedArray<juce::PluginDescription> scan (Bundle& bundle);
std::unique_ptr<juce::AudioPluginInstance> instantiate (Bundle& bundle, double sampleRate = 48000.0, int blockSize = 512);

// The plug-in's own parameters in table order, found by name (the LV2 host lists them by symbol).
std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance);

juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out);

// Processes one block of noise and tells whether it came out bit-identical.
bool passesThrough (juce::AudioPluginInstance& instance, int channels, int samples, juce::Random& random, bool bypassed = false);

// A DAW's audio thread: processes every instance in turn, one block each, until stopped.
class AudioThread
{
public:
    AudioThread (std::vector<juce::AudioPluginInstance*> instancesToRun, int channelsToUse, int blockSizeToUse)
        : instances (std::move (instancesToRun)),
          channels (channelsToUse),
          blockSize (blockSizeToUse)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> blocks { 0 }, mismatches { 0 };

private:
    void run()
    {
        juce::Random random (3);
        while (running)
        {
            for (auto* instance : instances)
            {
                if (! passesThrough (*instance, channels, blockSize, random))
                    ++mismatches;
                ++blocks;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::vector<juce::AudioPluginInstance*> instances;
    const int channels, blockSize;
    std::atomic<bool> running { true };
    std::thread thread;
};

// A top-level window holding a hosted editor at the screen's top-left corner.
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& instance)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor != nullptr)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
            editor->setVisible (true);
        }
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
}
