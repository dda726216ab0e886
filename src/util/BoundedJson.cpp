#include "util/BoundedJson.h"

namespace boundedjson
{
int nestingDepth (const juce::String& text, int limit)
{
    // Brackets, quotes and backslashes are ASCII, and no byte of a multi-byte UTF-8 sequence
    // is, so the raw bytes can be scanned one at a time.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (auto* c = text.toRawUTF8(); *c != 0 && deepest <= limit; ++c)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (*c == '\\')
                escaped = true;
            else if (*c == '"')
                inString = false;
        }
        else if (*c == '"')
        {
            inString = true;
        }
        else if (*c == '[' || *c == '{')
        {
            deepest = std::max (deepest, ++depth);
        }
        else if ((*c == ']' || *c == '}') && depth > 0)
        {
            --depth;
        }
    }

    return deepest;
}

juce::var parse (const juce::String& text)
{
    if (nestingDepth (text) > maximumDepth)
        return {};

    return juce::JSON::parse (text);
}

juce::var readObject (const juce::File& file, juce::int64 maxBytes)
{
    juce::FileInputStream in (file);
    juce::MemoryBlock data;

    if (in.failedToOpen() || (juce::int64) in.readIntoMemoryBlock (data, maxBytes + 1) > maxBytes)
        return {};

    auto parsed = parse (data.toString());
    return parsed.isObject() ? parsed : juce::var();
}
}
