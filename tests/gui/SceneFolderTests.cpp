#include "audio/VexiluneProcessor.h"
#include "content/SceneFolders.h"
#include "support/PageDriver.h"
#include "web/VexiluneWebHost.h"

#include <gtest/gtest.h>

namespace
{
// The user's scenes folder in the tests' home, gone again after the test.
struct UserScenesFolder
{
    const juce::File folder = scenefolders::userFolder();
    ~UserScenesFolder() { folder.getParentDirectory().deleteRecursively(); }
};

// Starts fetches in the page and keeps their outcomes, for the test to poll.
const char* fetchScript = R"js(
window.__scenes = { done: false, results: [] };
(async () => {
  for (const path of %PATHS%) {
    try {
      const response = await fetch(path, { cache: 'no-store' });
      window.__scenes.results.push([response.status, response.ok ? await response.text() : '']);
    } catch (e) {
      window.__scenes.results.push([0, '']);
    }
  }
  window.__scenes.done = true;
})();
true
)js";
}

TEST (SceneFoldersInThePage, ThePageReadsTheIndexAndTheScenesFilesAndNothingElse)
{
    UserScenesFolder user;
    ASSERT_FALSE (user.folder.exists());
    auto processor = std::make_unique<VexiluneProcessor>();
    auto* host = processor->getOrCreateWebHost();
    ASSERT_TRUE (waitForFixturePage (*host->browser));
    const auto page = [host] (const juce::String& script) { return evaluateInPage (*host->browser, script).value_or (juce::var()); };
    const auto fetchAll = [&page] (const juce::StringArray& paths) {
        page (juce::String (fetchScript).replace ("%PATHS%", juce::JSON::toString (juce::var (juce::Array<juce::var> (paths.begin(), paths.size())), true)));
        pumpMessagesUntil ([&page] { return (bool) page ("window.__scenes.done"); },
                           20000);
        return juce::JSON::parse (page ("JSON.stringify(window.__scenes.results)").toString());
    };

    ASSERT_TRUE (host->sceneFolder.createFolder());
    const auto scene = juce::String ("/*{\"DESCRIPTION\":\"from disk\"}*/\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    user.folder.getChildFile ("Pack").createDirectory();
    ASSERT_TRUE (user.folder.getChildFile ("Pack/Bass Tunnel.fs").replaceWithText (scene, false, false, "\n"));
    user.folder.getChildFile ("Pack/notes.txt").replaceWithText ("not served");
    user.folder.getParentDirectory().getChildFile ("secret.fs").replaceWithText ("not served");

    const auto indexPath = juce::String (pagecontract::scenesOnDisk) + "index.json";
    juce::var index;
    pumpMessagesUntil ([&] {
        index = juce::JSON::parse (fetchAll ({ indexPath })[0][1].toString());
        return index["scenes"].size() == 1;
    },
                       20000);
    ASSERT_EQ (index["scenes"].size(), 1);
    EXPECT_EQ (index["scenes"][0]["description"].toString(), "from disk");

    const auto prefix = juce::String (pagecontract::scenesOnDisk);
    const auto results = fetchAll ({ prefix + "user/Pack/Bass%20Tunnel.fs",
                                     prefix + "user/Pack/notes.txt",
                                     prefix + "user/%2e%2e/secret.fs",
                                     prefix + "user/Pack%2F..%2F..%2Fsecret.fs",
                                     prefix + "user/Pack/..%5C..%5Csecret.fs",
                                     prefix + "%2Fetc%2Fpasswd",
                                     prefix + "user/Pack/Bass%20Tunnel.fs%00.png" });
    ASSERT_EQ (results.size(), 7);
    EXPECT_EQ ((int) results[0][0], 200);
    EXPECT_EQ (results[0][1].toString(), scene);

    for (int i = 1; i < results.size(); ++i)
        EXPECT_NE ((int) results[i][0], 200) << i;
}
