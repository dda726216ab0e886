#pragma once

#include <juce_core/juce_core.h>

// Compares dotted versions over their first three numeric components: positive when a is
// newer, zero when equal, negative when older. "1.10.0" > "1.9.9", "2" == "2.0.0".
int compareVersions (const juce::String& a, const juce::String& b);

// True when text can stand as one part of a folder name below the packs folder: not empty,
// no path separator, no "..".
bool isPlainFolderNamePart (const juce::String& text);
