#pragma once

#include <juce_core/juce_core.h>

// JSON that comes from outside the plug-in (a content server, a file on disk, the page) is
// parsed only within these limits. The framework's parser recurses once per nesting level, so
// a few megabytes of '[' would overflow the thread's stack.
namespace boundedjson
{
constexpr int maximumDepth = 32;

// The deepest nesting of arrays and objects in text, not counting brackets inside strings;
// stops counting once past limit.
int nestingDepth (const juce::String& text, int limit = maximumDepth);

// The parsed value, or a void var when the text is nested deeper than maximumDepth or is not JSON.
juce::var parse (const juce::String& text);

// A file's top-level object, or a void var when the file is missing, larger than maxBytes,
// too deeply nested or not an object.
juce::var readObject (const juce::File& file, juce::int64 maxBytes);
}
