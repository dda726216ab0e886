#include "content/VersionRules.h"

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto tokensOfA = juce::StringArray::fromTokens (a, ".", "");
    const auto tokensOfB = juce::StringArray::fromTokens (b, ".", "");

    for (int i = 0; i < 3; ++i)
    {
        // getIntValue reads the leading decimal integer, as atoi does; "b7" reads as 0.
        const auto numberOfA = tokensOfA[i].getIntValue();
        const auto numberOfB = tokensOfB[i].getIntValue();

        // Widened so that far-apart numbers keep the sign of their difference.
        if (numberOfA != numberOfB)
            return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), (juce::int64) numberOfA - (juce::int64) numberOfB);
    }

    return 0;
}

bool isPlainFolderNamePart (const juce::String& text)
{
    return text.isNotEmpty()
           && ! text.containsChar ('/')
           && ! text.containsChar ('\\')
           && ! text.contains ("..");
}
