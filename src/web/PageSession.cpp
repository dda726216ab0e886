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

bool PageSession::write (const juce::String& text)
{
    auto kept = accepted (text);
    if (kept.isEmpty())
        return false;

    const juce::ScopedLock scope (lock);
    json = std::move (kept);
    return true;
}

juce::String PageSession::read() const
{
    const juce::ScopedLock scope (lock);
    return json;
}

void PageSession::restore (const juce::String& text)
{
    auto kept = accepted (text);
    {
        const juce::ScopedLock scope (lock);
        json = std::move (kept);
    }
    ++restored;
}

juce::WebBrowserComponent::Options PageSession::withNativeFunctions (juce::WebBrowserComponent::Options options)
{
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
    return options.withNativeFunction (pagecontract::nativeFunctions::sessionRead, [this] (const juce::Array<juce::var>&, Completion completion) { completion (read()); })
        .withNativeFunction (pagecontract::nativeFunctions::sessionWrite, [this] (const juce::Array<juce::var>& args, Completion completion) {
            completion (args.size() == 1 && args[0].isString() && write (args[0].toString()));
        });
}
