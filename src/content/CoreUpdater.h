#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Set by the first web host of the process, which starts the one update attempt.
extern std::atomic<bool> coreUpdaterLaunched;

// Starts runCoreUpdate on a thread of its own the first time it is called in a process.
void startCoreUpdaterOnce();

// One attempt against the built-in manifest endpoint and the user's packs folder.
void runCoreUpdate();

// The same attempt against another endpoint and packs folder.
void runCoreUpdate (const juce::URL& manifestEndpoint, const juce::File& packs);

// Appends "<ISO 8601 local time with ms and offset> <message>" and CR LF to the log.
void appendUpdateLog (const juce::File& logFile, const juce::String& message);

// True for https URLs, and for http ones that stay on this machine.
bool isAllowedContentUrl (const juce::URL& url);
