#pragma once

#include "content/Download.h"
#include "content/SafeUnzip.h"

#include <juce_core/juce_core.h>

#include <atomic>

// Set by the first web host of the process, which starts the one update attempt.
extern std::atomic<bool> coreUpdaterLaunched;

// Where an attempt looks and what it trusts.
struct UpdaterSettings
{
    juce::URL manifestEndpoint;
    juce::File packs;
    // The shipped copy's version: nothing at or below it is downloaded.
    juce::String shippedVersion;
    // Ed25519 public keys (standard base64) whose signature a release must carry.
    juce::StringArray trustedKeys;
    DownloadLimits manifestLimits { 1024 * 1024, 8000, juce::RelativeTime::minutes (1), 3 };
    DownloadLimits bundleLimits { (juce::int64) 256 * 1024 * 1024, 15000, juce::RelativeTime::minutes (5), 3 };
    UnzipLimits unzipLimits;
};

// The built-in endpoint and keys, the user's packs folder and this module's shipped copy.
UpdaterSettings builtInUpdaterSettings();

// Starts runCoreUpdate on a thread of its own the first time it is called in a process.
void startCoreUpdaterOnce();

// One attempt: asks the manifest, and downloads, checks and installs a newer signed core
// bundle. Every ending is one line in the packs folder's update.log; nothing is thrown.
void runCoreUpdate (const UpdaterSettings& settings);

// Appends "<ISO 8601 local time with ms and offset> <message>" and CR LF to the log.
void appendUpdateLog (const juce::File& logFile, const juce::String& message);
