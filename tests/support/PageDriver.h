#pragma once

#include "PageContract.h"
#include "support/MessagePump.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// A page global as a script refers to it.
inline juce::String pageGlobal (const char* name)
{
    return juce::String ("window.") + name;
}

// Runs a script in the page and waits, pumping messages, for its value.
inline std::optional<juce::var> evaluateInPage (juce::WebBrowserComponent& browser, const juce::String& script, int timeoutMilliseconds = 10000)
{
    auto done = std::make_shared<bool> (false);
    auto value = std::make_shared<std::optional<juce::var>>();
    browser.evaluateJavascript (script, [done, value] (juce::WebBrowserComponent::EvaluationResult result) {
        if (const auto* v = result.getResult())
            *value = *v;
        *done = true;
    });

    pumpMessagesUntil ([done] { return *done; },
                       timeoutMilliseconds);
    return *value;
}

// Waits until the fixture page has loaded and runs its recording script.
inline bool waitForFixturePage (juce::WebBrowserComponent& browser, int timeoutMilliseconds = 30000)
{
    return pumpMessagesUntil ([&browser] {
        const auto ready = evaluateInPage (browser, "!!(window.__test && window.__test.moduleLoaded)", 2000);
        return ready.has_value() && (bool) *ready;
    },
                              timeoutMilliseconds);
}
