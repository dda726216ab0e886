#include "PageContract.h"
#include "audio/VexiluneProcessor.h"
#include "editor/VexiluneEditor.h"
#include "support/ExportDriver.h"
#include "web/VexiluneWebHost.h"

#include <gtest/gtest.h>

#include <iostream>

// The table of ISF fixture checks that the end-to-end tests run in Chromium, here in the built
// page inside the plug-in's own WebKit view: the checks' script and the fixture files are read
// from the source tree and handed to the page as they are.
namespace
{
// The plug-in's window with the built page loaded.
struct PluginWindow
{
    std::unique_ptr<VexiluneProcessor> processor = std::make_unique<VexiluneProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor->createEditorIfNeeded() };
    VexiluneWebHost* host = nullptr;

    PluginWindow()
    {
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        host = processor->getOrCreateWebHost();
    }

    ~PluginWindow()
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::WebBrowserComponent& browser() { return *host->browser; }
};

// Every fixture file by name: the shader files' text, pictures as base64.
juce::var fixtureFiles()
{
    auto files = juce::DynamicObject::Ptr (new juce::DynamicObject());
    for (const auto& file : juce::File (VEXILUNE_ISF_FIXTURES).findChildFiles (juce::File::findFiles, false))
    {
        if (file.hasFileExtension ("png"))
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            files->setProperty (file.getFileName(), juce::Base64::toBase64 (data.getData(), data.getSize()));
        }
        else
        {
            files->setProperty (file.getFileName(), file.loadFileAsString());
        }
    }
    return files.get();
}

// Starts the checks; their rows land on the page's window as a JSON string.
juce::String startChecksScript()
{
    return "window.__sceneCheckResults = null; window.__sceneChecks(" + juce::JSON::toString (fixtureFiles(), true) + ", "
           + juce::JSON::toString (pagecontract::globals::echo) + ").then(function (rows) { window.__sceneCheckResults = JSON.stringify(rows); }); true";
}
}

TEST (SceneChecks, EveryIsfFixtureFeatureDrawsInThePluginsWebView)
{
    PluginWindow window;
    ASSERT_TRUE (exportdriver::waitForPage (window.browser()));
    ASSERT_TRUE ((bool) evaluateInPage (window.browser(), juce::File (VEXILUNE_SCENE_CHECKS).loadFileAsString() + "\ntypeof window.__sceneChecks === 'function'").value_or (false));
    ASSERT_TRUE ((bool) evaluateInPage (window.browser(), startChecksScript()).value_or (false));

    juce::String results;
    pumpMessagesUntil ([&] {
        results = evaluateInPage (window.browser(), "window.__sceneCheckResults", 2000).value_or ("").toString();
        return results.isNotEmpty();
    },
                       300000);
    const auto rows = juce::JSON::parse (results);
    ASSERT_TRUE (rows.isArray()) << "no answer from the checks: " << results;
    ASSERT_GT (rows.size(), 0);
    for (const auto& row : *rows.getArray())
    {
        const auto ok = (bool) row["ok"];
        std::cout << "[ scene ] " << (ok ? "ok  " : "FAILED  ") << row["name"].toString() << ": " << row["detail"].toString() << std::endl;
        EXPECT_TRUE (ok) << row["name"].toString() << ": " << row["detail"].toString();
    }
}
