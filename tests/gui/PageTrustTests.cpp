#include "audio/VexiluneProcessor.h"
#include "content/ContentStore.h"
#include "content/PacksRecord.h"
#include "support/PageDriver.h"
#include "web/VexiluneWebHost.h"

#include <gtest/gtest.h>

namespace
{
// A plug-in window on screen with its running page.
struct OpenWindow
{
    std::unique_ptr<VexiluneProcessor> processor = std::make_unique<VexiluneProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor->createEditorIfNeeded() };
    VexiluneWebHost& host = *processor->getOrCreateWebHost();

    OpenWindow()
    {
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }

    ~OpenWindow() { processor->editorBeingDeleted (editor.get()); }

    juce::String title() { return evaluateInPage (*host.browser, "document.title", 2000).value_or (juce::var()).toString(); }
};
}

TEST (PageTrust, ThePageNeverLeavesThePluginsOwnContent)
{
    OpenWindow window;
    ASSERT_TRUE (waitForFixturePage (*window.host.browser));
    const auto token = evaluateInPage (*window.host.browser, "String(window.__test.loadToken)")->toString();

    // The user's web browser is not started here: the test takes what would go to it.
    juce::StringArray opened;
    window.host.onExternalLink = [&opened] (const juce::URL& url) { opened.add (url.toString (false)); };

    struct Case
    {
        const char* target;
        const char* opensExternally;
    };
    const Case cases[] {
        // A port that the engine itself does not block, so the decision is ours; nothing listens there.
        { "http://127.0.0.1:49151/elsewhere", "http://127.0.0.1:49151/elsewhere" },
        { "https://example.com/news", "https://example.com/news" },
        { "file:///etc/passwd", nullptr },
        { "data:text/html,<title>taken over</title>", nullptr },
    };

    for (const auto& c : cases)
    {
        opened.clear();
        evaluateInPage (*window.host.browser, juce::String ("location.href = '") + c.target + "'; 1");
        pumpMessagesFor (1000);
        EXPECT_EQ (evaluateInPage (*window.host.browser, "String(window.__test.loadToken)")->toString(), token)
            << c.target << ": the page stays where it is";
        EXPECT_EQ (evaluateInPage (*window.host.browser, "location.href")->toString(), juce::WebBrowserComponent::getResourceProviderRoot());
        EXPECT_EQ (opened, c.opensExternally != nullptr ? juce::StringArray { c.opensExternally } : juce::StringArray()) << c.target;
    }
}

TEST (PageTrust, ANewlyInstalledPageMustStartOrTheShippedOneComesBack)
{
    // The shipped copy here is the fixture page, with no version, so any installed copy wins.
    const auto packs = packsFolder();

    struct Case
    {
        const char* name;
        juce::String script;
        bool starts;
    };
    const Case cases[] {
        { "reports its first frame", "requestAnimationFrame(function () { " + pageGlobal (pagecontract::globals::ready) + " = true; });", true },
        { "never reports", "", false },
        { "throws on start", "throw new Error('broken build'); " + pageGlobal (pagecontract::globals::ready) + " = true;", false },
    };

    for (const auto& c : cases)
    {
        packs.deleteRecursively();
        packs.getChildFile ("core-9.0.0/index.html").create();
        packs.getChildFile ("core-9.0.0/index.html").replaceWithText (juce::String ("<!doctype html><title>trial</title><script>") + c.script + "</script>");
        PacksRecord record;
        record.id = "core";
        record.version = "9.0.0";
        record.proven = false;
        ASSERT_TRUE (packsrecord::write (packs, record));

        OpenWindow window;
        ASSERT_TRUE (pumpMessagesUntil ([&window] { return window.title() == "trial"; },
                                        10000))
            << c.name;

        if (c.starts)
        {
            EXPECT_TRUE (pumpMessagesUntil ([&packs] { return packsrecord::read (packs).proven; },
                                            15000))
                << c.name;
            EXPECT_EQ (window.title(), "trial") << c.name;
            EXPECT_TRUE (packsrecord::read (packs).badVersions.isEmpty()) << c.name;
        }
        else
        {
            EXPECT_TRUE (pumpMessagesUntil ([&window] { return window.title() == "Vexilune fixture"; },
                                            15000))
                << c.name << ": the shipped page comes back in the same window";
            EXPECT_TRUE (waitForFixturePage (*window.host.browser)) << c.name;
            EXPECT_EQ (packsrecord::read (packs).badVersions, juce::StringArray { "9.0.0" }) << c.name;
            EXPECT_FALSE (packsrecord::read (packs).proven) << c.name;
            EXPECT_NE (resolveContentRoot(), packs.getChildFile ("core-9.0.0")) << c.name << ": never selected again";
        }
    }
    packs.deleteRecursively();
}
