#include "util/BoundedJson.h"

#include <gtest/gtest.h>

TEST (BoundedJson, CountsNestingOutsideStrings)
{
    struct Case
    {
        const char* text;
        int depth;
    };
    const Case cases[] {
        { "1", 0 },
        { "[]", 1 },
        { R"({"a":[{"b":[]}]})", 4 },
        { R"(["[[[[", "\"[["])", 1 },
        { "]]]][", 1 },
        { "[[[[[[[[[[", 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (boundedjson::nestingDepth (c.text), c.depth) << c.text;

    EXPECT_EQ (boundedjson::nestingDepth (juce::String::repeatedString ("[", 1 << 20)), boundedjson::maximumDepth + 1)
        << "stops counting past the limit";
    EXPECT_TRUE (boundedjson::parse (juce::String::repeatedString ("[", 32) + juce::String::repeatedString ("]", 32)).isArray());
    EXPECT_TRUE (boundedjson::parse (juce::String::repeatedString ("[", 33) + juce::String::repeatedString ("]", 33)).isVoid());
}
