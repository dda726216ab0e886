#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One parameter command from the page's queue: {"i": identifier, "v": value in its own range}.
struct PageCommand
{
    juce::String id;
    float value = 0.0f;
};

// The commands in a queue poll's JSON text, in queue order. Text that is not a JSON array
// gives none; an element without "i" has an empty id, one without "v" the value 0.
std::vector<PageCommand> parsePageCommands (const juce::String& queueJson);
