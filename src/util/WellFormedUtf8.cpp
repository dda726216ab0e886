#include "util/WellFormedUtf8.h"

#include <cstdint>
#include <cstring>

bool isWellFormedUtf8 (const void* bytes, size_t length)
{
    const auto* text = static_cast<const std::uint8_t*> (bytes);

    for (size_t i = 0; i < length && text[i] != 0;)
    {
        const auto lead = text[i++];
        if (lead < 0x80)
            continue;

        // The allowed range of the byte after the lead excludes overlong forms and surrogates.
        int extra = 0;
        std::uint8_t low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead == 0xe0)
        {
            extra = 2;
            low = 0xa0;
        }
        else if (lead == 0xed)
        {
            extra = 2;
            high = 0x9f;
        }
        else if (lead >= 0xe1 && lead <= 0xef)
            extra = 2;
        else if (lead == 0xf0)
        {
            extra = 3;
            low = 0x90;
        }
        else if (lead >= 0xf1 && lead <= 0xf3)
            extra = 3;
        else if (lead == 0xf4)
        {
            extra = 3;
            high = 0x8f;
        }
        else
            return false;

        for (int k = 0; k < extra; ++k, ++i)
        {
            if (i >= length || text[i] < low || text[i] > high)
                return false;

            low = 0x80;
            high = 0xbf;
        }
    }

    return true;
}

bool isWellFormedUtf8 (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return isWellFormedUtf8 (bytes, std::strlen (bytes));
}
