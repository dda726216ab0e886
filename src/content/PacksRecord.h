#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// state.json in the packs folder: which installed copy is current, and what the updater has
// learned about releases.
struct PacksRecord
{
    juce::String id, version;
    juce::int64 installedAt = 0;
    // The release time of the last accepted release; an older one is never accepted again.
    juce::int64 releasedAt = 0;
    // False from installation until the copy's page has shown that it starts. Records written
    // before this member existed count as proven: their copies were shown long ago.
    bool proven = true;
    // Versions whose page failed to start: never served or downloaded again.
    juce::StringArray badVersions;

    bool isBad (const juce::String& candidate) const { return badVersions.contains (candidate); }
};

namespace packsrecord
{
// The record, or one with empty members when the file is missing, too large or not an object.
PacksRecord read (const juce::File& packs);

// Replaces state.json as one step (a new file renamed over the old one).
bool write (const juce::File& packs, const PacksRecord& record);

// Reads, changes and writes the record while holding the packs folder's record lock, so that
// a change made by another process or thread at the same time is not lost. False when the
// lock was not free within timeoutMs or the write failed.
bool change (const juce::File& packs, int timeoutMs, const std::function<void (PacksRecord&)>& changeRecord);

// Marks version as proven, if the record still names it.
bool markProven (const juce::File& packs, const juce::String& version);

// Adds version to the bad versions.
bool markBad (const juce::File& packs, const juce::String& version);
}
