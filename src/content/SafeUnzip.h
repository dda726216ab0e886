#pragma once

#include <juce_core/juce_core.h>

// Unpacks a zip archive held in memory into folder. Fails, before anything is written, when
// an entry or a link target would land outside the folder.
juce::Result unzipInside (const juce::MemoryBlock& zipData, const juce::File& folder);

// True when a '/'-separated path relative to a folder stays inside it.
bool staysInside (const juce::String& relativePath);
