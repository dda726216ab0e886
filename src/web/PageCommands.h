#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One parameter command from the page's queue: {"i": identifier, "v": value in its own range}.
struct PageCommand
{
    juce::String id;
    float value = 0.0f;
};

// A poll every 100 ms never needs more: the page has 27 parameters. A page that queues far
// more (a runaway loop) must not hold the host's message thread while each one is applied.
constexpr int maxPageCommandBytes = 64 * 1024;
constexpr size_t maxPageCommandsPerPoll = 256;

// The commands in a queue poll's JSON text, in queue order. Text that is not a JSON array, or
// longer than maxPageCommandBytes, gives none; of a longer queue only the last
// maxPageCommandsPerPoll count. An element without "i" has an empty id, one without "v" the value 0.
std::vector<PageCommand> parsePageCommands (const juce::String& queueJson);
