#include "util/WellFormedUtf8.h"

#include <gtest/gtest.h>

TEST (WellFormedUtf8, AcceptsOnlyShortestFormsOfScalarValues)
{
    struct Case
    {
        std::string bytes;
        bool wellFormed;
    };
    const Case cases[] {
        { "index.html", true },
        { "caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x8e\xb5", true }, // two, three and four bytes
        { "\xef\xbf\xbf\xf4\x8f\xbf\xbf", true }, // U+FFFF, U+10FFFF
        { std::string ("ok\0\xff", 4), true }, // stops at the first NUL
        { "j\xf5/app.js", false }, // lead byte above F4
        { "a\xd5/b", false }, // lead without continuation
        { "\x80", false }, // stray continuation
        { "\xc0\xaf", false }, // overlong '/'
        { "\xe0\x80\xaf", false }, // overlong '/' in three bytes
        { "\xf0\x8f\xbf\xbf", false }, // overlong in four bytes
        { "\xed\xa0\x80", false }, // surrogate
        { "\xf4\x90\x80\x80", false }, // beyond U+10FFFF
        { "\xe2\x82", false }, // cut short
    };

    for (const auto& c : cases)
        EXPECT_EQ (isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());

    EXPECT_FALSE (isWellFormedUtf8 ("\xe2\x82\xac", 2)); // the length counts too
}
