#pragma once

#include "content/SceneScanner.h"

// Where scenes on disk come from: the user's own scenes folder, which exists only once the user
// asked for it, and the folders of ISF files that other programs on the machine share.
namespace scenefolders
{
// <documents>/Vexilune/Scenes
juce::File userFolder();

// The user's folder (id "user") and, on macOS and Windows, the shared ISF folders.
std::vector<scenescan::RootFolder> defaultRoots();
}
