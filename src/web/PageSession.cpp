#include "web/PageSession.h"

#include "PageContract.h"
#include "util/BoundedJson.h"
#include "util/WellFormedUtf8.h"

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
    // read answers {generation, session}; write takes (session, generation read) and answers
    // "kept", "refused" or "stale"
    return options.withNativeFunction (pagecontract::nativeFunctions::sessionRead, [this] (const juce::Array<juce::var>&, Completion completion) {
                      auto answer = std::make_unique<juce::DynamicObject>();
                      {
                          const juce::ScopedLock scope (lock);
                          answer->setProperty ("generation", (juce::int64) restored.load());
                          answer->setProperty ("session", json);
                      }
                      completion (juce::var (answer.release()));
                  })
        .withNativeFunction (pagecontract::nativeFunctions::sessionWrite, [this] (const juce::Array<juce::var>& args, Completion completion) {
            if (args.size() != 2 || ! args[0].isString() || ! (args[1].isInt() || args[1].isInt64() || args[1].isDouble()))
                return completion ("refused");

            const auto outcome = write (args[0].toString(), (juce::uint32) (juce::int64) args[1]);
            completion (outcome == Written::kept ? "kept" : outcome == Written::stale ? "stale"
                                                                                      : "refused");
        });
}
