#pragma once

#include "content/SceneHeader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

// The scenes found in the scene folders: what the page lists, what was left out and why, and
// the only files the plug-in serves from those folders.
namespace sceneindex
{
// A file the page may fetch: where it really is (every link resolved), the real folder it must
// stay inside, and the most bytes it may have.
struct ServedFile
{
    std::filesystem::path real;
    std::filesystem::path realRoot;
    juce::int64 maxBytes = 0;
};

// A companion file of a scene (its .vs, .json or a picture): the path relative to its root.
struct Companion
{
    juce::String path;
    juce::int64 size = 0;
    juce::int64 modified = 0;
};

struct Scene
{
    juce::String root;
    // Relative to the root, '/' between folders: "Tunnels/Bass Tunnel.fs".
    juce::String path;
    juce::int64 size = 0;
    juce::int64 modified = 0; // milliseconds since 1970
    juce::String sha256;
    SceneHeaderSummary header;
    std::vector<Companion> companions;
};

struct Skipped
{
    juce::String root, path, reason;
    // For a file refused for its contents, the size and time it had then; -1 for the others.
    juce::int64 size = -1;
    juce::int64 modified = 0;
};

struct Root
{
    juce::String id;
    bool present = false;
    // More files than a scan looks at: the rest of the folder is not listed.
    bool truncated = false;
};

struct Index
{
    std::vector<Root> roots;
    std::vector<Scene> scenes;
    std::vector<Skipped> skipped;
    // By "<root id>/<relative path>".
    std::map<juce::String, ServedFile> served;
};

// True when the two list the same roots, the same files in the same states (by size, time and
// content hash) and the same skipped files, and serve each file from the same real location.
bool sameIndex (const Index& a, const Index& b);

// The index as the page reads it, without its version: {"roots": [...], "scenes": [...], "skipped": [...]}.
juce::String toJson (const Index& index);

// The published form: the version first, then the rest of toJson's object.
juce::String withVersion (const juce::String& json, juce::int64 version);
}
