#pragma once

#include "content/SceneScanner.h"

#include <atomic>
#include <mutex>
#include <string>

// Keeps the index of the scene folders current: a background thread scans them every interval
// and publishes each finished index whole. Readers on any thread take the latest one, which
// stays valid for as long as they hold it; no reader waits for a scan.
class SceneWatcher final : private juce::Thread
{
public:
    struct Published
    {
        // Grows by one whenever the scenes, their files, the skipped files or the roots changed.
        juce::int64 version = 0;
        // The index as served, with its version.
        std::string json;
        std::map<juce::String, sceneindex::ServedFile> served;
    };

    static constexpr int defaultIntervalMs = 500;

    explicit SceneWatcher (std::vector<scenescan::RootFolder> rootsToWatch, scenescan::Limits limitsToUse = {}, int intervalMsToUse = defaultIntervalMs);
    ~SceneWatcher() override;

    std::shared_ptr<const Published> latest() const;

    // Scans finished so far, whether they changed the index or not.
    int scansDone() const { return scans.load(); }

    // Scans again now rather than at the end of the interval (a folder was just created).
    void rescanSoon();

private:
    void run() override;
    void publish (sceneindex::Index index);

    const std::vector<scenescan::RootFolder> roots;
    const scenescan::Limits limits;
    const int intervalMs;

    // The scanning thread's own state.
    sceneindex::Index current;
    juce::int64 version = 0;
    std::atomic<int> scans { 0 };

    mutable std::mutex publishedLock;
    std::shared_ptr<const Published> published;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneWatcher)
};
