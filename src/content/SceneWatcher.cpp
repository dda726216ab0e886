#include "content/SceneWatcher.h"

SceneWatcher::SceneWatcher (std::vector<scenescan::RootFolder> rootsToWatch, scenescan::Limits limitsToUse, int intervalMsToUse)
    : juce::Thread ("Vexilune scene folders"),
      roots (std::move (rootsToWatch)),
      limits (limitsToUse),
      intervalMs (intervalMsToUse),
      published (std::make_shared<Published> (Published { 0, sceneindex::withVersion (sceneindex::toJson ({}), 0).toStdString(), {} }))
{
    startThread (juce::Thread::Priority::low);
}

SceneWatcher::~SceneWatcher()
{
    stopThread (10000);
}

std::shared_ptr<const SceneWatcher::Published> SceneWatcher::latest() const
{
    const std::lock_guard<std::mutex> guard (publishedLock);
    return published;
}

void SceneWatcher::rescanSoon()
{
    notify();
}

void SceneWatcher::run()
{
    while (! threadShouldExit())
    {
        publish (scenescan::scan (roots, limits, current));
        ++scans;
        wait (intervalMs);
    }
}

void SceneWatcher::publish (sceneindex::Index index)
{
    if (version > 0 && sceneindex::sameIndex (index, current))
        return;

    current = std::move (index);
    ++version;
    auto next = std::make_shared<Published> (Published { version, sceneindex::withVersion (sceneindex::toJson (current), version).toStdString(), current.served });

    const std::lock_guard<std::mutex> guard (publishedLock);
    published = std::move (next);
}
