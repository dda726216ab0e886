#include "PageContract.h"
#include "audio/VexiluneProcessor.h"
#include "content/SceneFolders.h"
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

namespace
{
// A generator of one colour from its input `level`: red, or green once `green` is set.
juce::String solidScene (bool green)
{
    return juce::String ("/*{ \"CATEGORIES\": [\"Test\"], \"INPUTS\": [ { \"NAME\": \"level\", \"TYPE\": \"float\", \"MIN\": 0.0, \"MAX\": 1.0, \"DEFAULT\": 1.0 } ] }*/\n")
           + "void main() { gl_FragColor = vec4(" + (green ? "0.0, level, 0.0" : "level, 0.0, 0.0") + ", 1.0); }\n";
}

// The mean red and green of the page's picture, 0..255.
std::pair<double, double> meanRedAndGreen (juce::WebBrowserComponent& browser)
{
    const auto pixels = evaluateInPage (browser, "window.__vexiluneTest.snapshot(16, 9)").value_or (juce::var());
    double red = 0.0, green = 0.0;
    const auto count = pixels.size() / 4;
    for (int i = 0; i < count; ++i)
    {
        red += (double) pixels[i * 4];
        green += (double) pixels[i * 4 + 1];
    }
    return { red / juce::jmax (1, count), green / juce::jmax (1, count) };
}
}

TEST (SceneFolderPage, AFileWrittenIntoTheScenesFolderAppearsRendersAndReloadsInPlaceWhenEdited)
{
    const auto folder = scenefolders::userFolder();
    PluginWindow window;
    auto& browser = window.browser();
    ASSERT_TRUE (exportdriver::waitForPage (browser));
    ASSERT_TRUE (window.host->sceneFolder.createFolder());

    const juce::String id ("disk/user/Solid Colour.fs");
    const auto file = folder.getChildFile ("Solid Colour.fs");
    const auto inLibrary = [&] {
        return evaluateInPage (browser, "JSON.stringify(window.__vexiluneTest.scenes().find(s => s.id === " + juce::JSON::toString (id) + ") || null)")
            .value_or ("null")
            .toString();
    };

    const auto written = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (file.replaceWithText (solidScene (false)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return inLibrary() != "null"; }, 20000));
    std::cout << "the new scene was in the page's library " << juce::Time::getMillisecondCounter() - written << " ms after it was written" << std::endl;
    const auto firstHash = juce::JSON::parse (inLibrary())["hash"].toString();

    // on screen at half level: a dark red picture
    evaluateInPage (browser, "window.__vexiluneTest.chooseScene(" + juce::JSON::toString (id) + "); window.__vexiluneTest.setSceneInput(" + juce::JSON::toString (id) + ", 'level', 0.5); true");
    const auto onScreen = [&] { return evaluateInPage (browser, "window.__vexiluneTest.info().scene").value_or ("").toString() == id; };
    ASSERT_TRUE (pumpMessagesUntil (onScreen, 20000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { const auto [red, green] = meanRedAndGreen (browser); return red > 40.0 && red > 3.0 * green; }, 20000))
        << meanRedAndGreen (browser).first << " / " << meanRedAndGreen (browser).second;

    // edited: the same scene turns green where it is, with its input value kept
    const auto edited = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (file.replaceWithText (solidScene (true)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { const auto now = inLibrary(); return now != "null" && juce::JSON::parse (now)["hash"].toString() != firstHash; }, 20000));
    std::cout << "the edit was in the page's library " << juce::Time::getMillisecondCounter() - edited << " ms after it was written" << std::endl;
    EXPECT_TRUE (pumpMessagesUntil ([&] { const auto [red, green] = meanRedAndGreen (browser); return green > 40.0 && green > 3.0 * red; }, 20000))
        << meanRedAndGreen (browser).first << " / " << meanRedAndGreen (browser).second;
    EXPECT_TRUE (onScreen());
    EXPECT_EQ ((double) evaluateInPage (browser, "window.__vexiluneTest.sceneInputs(" + juce::JSON::toString (id) + ").level").value_or (0.0), 0.5);
    EXPECT_TRUE (evaluateInPage (browser, "window.__vexiluneTest.sceneProblems().join('\\n')").value_or ("").toString().isEmpty());

    folder.getParentDirectory().deleteRecursively();
}
