#pragma once

#include <juce_core/juce_core.h>

// What an archive may unpack to: a small archive must not fill the disk.
struct UnzipLimits
{
    int maxEntries = 20000;
    juce::int64 maxTotalBytes = (juce::int64) 512 * 1024 * 1024;
};

// Unpacks a zip archive held in memory into folder, which must be empty: regular files and
// folders only. Refuses symbolic links and other special entries, names that would land
// outside the folder, a name used twice (in any letter case, so that no platform overwrites
// one entry with another), entries whose data does not match their declared size, and
// archives past the limits. Every write is checked. At the end no path below the folder may
// be a link or resolve outside it. On failure, what was written stays for the caller to delete.
juce::Result unzipInside (const juce::MemoryBlock& zipData, const juce::File& folder, const UnzipLimits& limits = {});

// True when a '/'-separated path relative to a folder stays inside it.
bool staysInside (const juce::String& relativePath);

// The path without "." and empty parts and with ".." applied, for a path that stays inside.
juce::String normalisedEntryPath (const juce::String& relativePath);
