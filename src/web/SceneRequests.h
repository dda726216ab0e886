#pragma once

#include "content/SceneWatcher.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// The page's requests for the scene folders: the index at <scenesOnDisk>index.json, its version
// alone at <scenesOnDisk>version.json ({"version": n}, for polling cheaply), and the files it
// lists at <scenesOnDisk><root id>/<path>, each segment percent-encoded. Nothing else of the
// disk is reachable: a path is served only when it is one of the index's files, verbatim, and
// the file's real location is still inside its root and within its size limit.
namespace scenerequests
{
constexpr int maxRequestBytes = 4096;

// True for every request under the scenes' path, served or not.
bool isSceneRequest (const juce::String& requestPath);

// The key of the index's served files ("<root id>/<path>"), "index.json" or "version.json" that a request names,
// its query left out; nothing when it is malformed (invalid UTF-8 or escapes, control
// characters, backslashes, too long).
std::optional<juce::String> requestedKey (const juce::String& requestPath);

std::optional<juce::WebBrowserComponent::Resource> serve (const SceneWatcher::Published& published,
                                                          const juce::String& requestPath);
}
