#include "web/PageSession.h"

#include "PageContract.h"
#include "util/BoundedJson.h"
#include "util/WellFormedUtf8.h"

namespace
{
// What one byte of the session costs in the script that answers the page: the framework writes the
// answer as JSON inside a quoted string, escaping backslashes and quotes once more.
int answerBytes (juce::uint8 byte)
{
    if (byte < 0x20 || byte == 0x7f)
        return 7; // \u00XX
    if (byte == '\\')
        return 4;
    if (byte == '"')
        return 3;
    if (byte == '\'')
        return 2;
    return 1;
}

bool continuesCodePoint (juce::uint8 byte)
{
    return (byte & 0xc0) == 0x80;
}

// A whole number from the page; doubles beyond what JavaScript counts exactly are none.
std::optional<juce::int64> wholeNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return (juce::int64) value;

    if (! value.isDouble())
        return std::nullopt;

    const auto number = (double) value;
    if (! (std::abs (number) <= 9007199254740992.0) || std::floor (number) < number)
        return std::nullopt;

    return (juce::int64) number;
}

// the promise id, the property names, the generation and the call around them
constexpr int answerFrameBytes = 256;
}

juce::String PageSession::accepted (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t) maxBytes || ! isWellFormedUtf8 (text))
        return {};

    return boundedjson::parse (text).getDynamicObject() != nullptr ? text : juce::String();
}

PageSession::Written PageSession::write (const juce::String& text, juce::uint32 readGeneration)
{
    auto kept = accepted (text);
    if (kept.isEmpty())
        return Written::refused;

    const juce::ScopedLock scope (lock);
    if (readGeneration != restored.load())
        return Written::stale;

    json = std::move (kept);
    return Written::kept;
}

juce::String PageSession::read() const
{
    const juce::ScopedLock scope (lock);
    return json;
}

std::optional<PageSession::Piece> PageSession::piece (int offset) const
{
    const juce::ScopedLock scope (lock);
    const auto* bytes = reinterpret_cast<const juce::uint8*> (json.toRawUTF8());
    const auto size = (int) json.getNumBytesAsUTF8();

    if (offset < 0 || offset > size || (offset < size && continuesCodePoint (bytes[offset])))
        return std::nullopt;

    auto end = offset;
    for (auto cost = answerFrameBytes; end < size;)
    {
        auto next = end + 1;
        while (next < size && continuesCodePoint (bytes[next]))
            ++next;

        for (auto i = end; i < next; ++i)
            cost += answerBytes (bytes[i]);

        if (cost > pieceBytes)
            break;

        end = next;
    }

    return Piece { restored.load(),
                   juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + offset), end - offset),
                   end < size ? end : -1 };
}

void PageSession::restore (const juce::String& text)
{
    auto kept = accepted (text);
    const juce::ScopedLock scope (lock);
    json = std::move (kept);
    ++restored;
}

juce::WebBrowserComponent::Options PageSession::withNativeFunctions (juce::WebBrowserComponent::Options options)
{
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
    // read takes the offset of a piece and answers {generation, text, next}, or nothing for an
    // offset where no piece starts; write takes (session, generation read) and answers "kept",
    // "refused" or "stale"
    return options.withNativeFunction (pagecontract::nativeFunctions::sessionRead, [this] (const juce::Array<juce::var>& args, Completion completion) {
                      const auto offset = args.size() == 1 ? wholeNumber (args[0]) : std::nullopt;
                      const auto found = offset && *offset >= 0 && *offset <= maxBytes ? piece ((int) *offset) : std::nullopt;
                      if (! found)
                          return completion ({});

                      auto answer = std::make_unique<juce::DynamicObject>();
                      answer->setProperty ("generation", (juce::int64) found->generation);
                      answer->setProperty ("text", found->text);
                      answer->setProperty ("next", found->next);
                      completion (juce::var (answer.release()));
                  })
        .withNativeFunction (pagecontract::nativeFunctions::sessionWrite, [this] (const juce::Array<juce::var>& args, Completion completion) {
            const auto generation = args.size() == 2 && args[0].isString() ? wholeNumber (args[1]) : std::nullopt;
            if (! generation || *generation < 0 || *generation > std::numeric_limits<juce::uint32>::max())
                return completion ("refused");

            const auto outcome = write (args[0].toString(), (juce::uint32) *generation);
            completion (outcome == Written::kept ? "kept" : outcome == Written::stale ? "stale"
                                                                                      : "refused");
        });
}
