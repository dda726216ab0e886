#pragma once

#include "content/SceneIndex.h"

#include <optional>
#include <string>

// One pass over the scene folders: directory listings, sizes and modification times, with the
// .fs files read again only when they changed since the previous index. Slow on large folders
// (it reads files): run it on a background thread.
namespace scenescan
{
struct RootFolder
{
    juce::String id;
    juce::File folder;
};

struct Limits
{
    // Directory entries looked at in one scan, over all roots.
    int maxEntries = 4000;
    // Folders below a root that are still looked into.
    int maxDepth = 6;
    juce::int64 maxSourceBytes = 1 << 20; // .fs, .vs and .json
    juce::int64 maxPictureBytes = 16 << 20;
    // A scene's .fs and its companions together.
    juce::int64 maxSceneBytes = 64 << 20;
    // A changed .fs modified more recently than this may still be being written (in several
    // writes, each leaving a consistent but partial file): it is read once it has been still
    // this long, until then the previous entry stays.
    juce::int64 settleMs = 250;
};

// The index of the .fs files below roots; scenes unchanged since previous keep their entries.
sceneindex::Index scan (const std::vector<RootFolder>& roots, const Limits& limits, const sceneindex::Index& previous);

// True when real lies below realRoot; both are real locations (see realLocation).
bool isInside (const std::filesystem::path& real, const std::filesystem::path& realRoot);

// The real location of an existing file or folder, every link and dot step resolved.
std::optional<std::filesystem::path> realLocation (const std::filesystem::path& path);

// A file's bytes when it holds at most maxBytes and did not change while it was read.
struct Read
{
    enum class Outcome
    {
        read,
        unreadable,
        tooLarge,
        changed
    };

    Outcome outcome = Outcome::unreadable;
    std::string bytes;
};

Read readSteadily (const std::filesystem::path& path, juce::int64 maxBytes);
}
