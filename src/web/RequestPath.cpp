#include "web/RequestPath.h"

#include "util/WellFormedUtf8.h"

#include <string>

namespace
{
int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded (const std::string& text)
{
    std::string decoded;
    decoded.reserve (text.size());

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            decoded += text[i];
            continue;
        }

        if (i + 2 >= text.size())
            return std::nullopt;

        const auto high = hexValue (text[i + 1]), low = hexValue (text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;

        decoded += (char) (high * 16 + low);
        i += 2;
    }

    return decoded;
}

bool hasForbiddenByte (const std::string& text)
{
    for (const auto c : text)
        if ((unsigned char) c < 0x20 || c == 0x7f || c == '\\')
            return true;
    return false;
}
}

std::optional<juce::String> decodedRequestPath (const juce::String& encoded)
{
    const auto raw = encoded.toStdString();

    if (hasForbiddenByte (raw))
        return std::nullopt;

    const auto decoded = percentDecoded (raw);

    if (! decoded || hasForbiddenByte (*decoded) || ! isWellFormedUtf8 (decoded->data(), decoded->size()))
        return std::nullopt;

    return juce::String::fromUTF8 (decoded->data(), (int) decoded->size());
}
