#include "content/SceneFolders.h"
#include "content/SceneWatcher.h"
#include "support/TempFolder.h"
#include "util/BoundedJson.h"
#include "web/SceneFolderCommands.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
scenescan::Limits immediate()
{
    scenescan::Limits limits;
    limits.settleMs = 0;
    return limits;
}

juce::var indexOf (const SceneWatcher& watcher)
{
    return boundedjson::parse (juce::String::fromUTF8 (watcher.latest()->json.data(), (int) watcher.latest()->json.size()));
}

// Waits without running the message loop, up to a minute, for the watcher to finish `count`
// more scans than it had.
void waitForScans (const SceneWatcher& watcher, int count)
{
    const auto target = watcher.scansDone() + count;
    for (int i = 0; i < 6000 && watcher.scansDone() < target; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_GE (watcher.scansDone(), target);
}
}

TEST (SceneWatcher, ScansOffTheMessageThreadAndPublishesTheIndex)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    TempFolder temp;
    temp.write ("Scenes/Tunnel.fs", R"(/*{"DESCRIPTION":"tunnel","CATEGORIES":["A"],"INPUTS":[{"NAME":"inputImage","TYPE":"image","LABEL":"In"}]}*/ void main(){})");
    temp.write ("Scenes/Tunnel.vs", "void main(){}");
    temp.write ("Scenes/Empty.fs", "no header");

    // This thread never runs its message loop here: the index comes from the watcher's thread alone.
    SceneWatcher watcher ({ { "user", temp.root.getChildFile ("Scenes") } }, immediate(), 10);
    waitForScans (watcher, 1);

    const auto index = indexOf (watcher);
    EXPECT_EQ ((int) index["version"], 1);
    ASSERT_EQ (index["roots"].size(), 1);
    EXPECT_EQ (index["roots"][0]["id"].toString(), "user");
    EXPECT_TRUE ((bool) index["roots"][0]["present"]);
    EXPECT_FALSE ((bool) index["roots"][0]["truncated"]);

    ASSERT_EQ (index["scenes"].size(), 1);
    const auto scene = index["scenes"][0];
    EXPECT_EQ (scene["root"].toString(), "user");
    EXPECT_EQ (scene["path"].toString(), "Tunnel.fs");
    EXPECT_EQ (scene["name"].toString(), "Tunnel");
    EXPECT_EQ (scene["role"].toString(), "filter");
    EXPECT_EQ (scene["description"].toString(), "tunnel");
    EXPECT_EQ (scene["categories"][0].toString(), "A");
    EXPECT_EQ (scene["inputs"][0]["label"].toString(), "In");
    EXPECT_EQ (scene["sha256"].toString().length(), 64);
    EXPECT_TRUE ((bool) scene["headerRead"]);
    EXPECT_GT ((juce::int64) scene["modified"], 0);
    EXPECT_EQ (scene["files"][0]["path"].toString(), "Tunnel.vs");
    EXPECT_EQ ((int) scene["files"][0]["size"], 13);

    ASSERT_EQ (index["skipped"].size(), 1);
    EXPECT_EQ (index["skipped"][0]["path"].toString(), "Empty.fs");
}

TEST (SceneWatcher, TheVersionChangesWhenAFileIsAddedChangedOrRemovedAndOnlyThen)
{
    TempFolder temp;
    const auto root = temp.root.getChildFile ("Scenes");
    temp.write ("Scenes/Tunnel.fs", "/*{}*/ void main(){}");
    SceneWatcher watcher ({ { "user", root } }, immediate(), 5);
    waitForScans (watcher, 1);
    const auto versionOf = [&watcher] { return watcher.latest()->version; };

    const auto first = versionOf();
    const auto firstIndex = watcher.latest();
    waitForScans (watcher, 3);
    EXPECT_EQ (versionOf(), first);
    EXPECT_EQ (watcher.latest(), firstIndex);

    const std::function<void()> changes[] {
        [&] { temp.write ("Scenes/New.fs", "/*{}*/ void main(){}"); },
        [&] { temp.write ("Scenes/Tunnel.fs", "/*{\"DESCRIPTION\":\"changed\"}*/ void main(){}"); },
        [&] { temp.write ("Scenes/Tunnel.vs", "void main(){}"); },
        [&] { temp.write ("Scenes/notes.txt", "not a scene file"); },
        [&] { root.getChildFile ("New.fs").deleteFile(); },
        [&] { temp.write ("Scenes/broken.fs", "no header"); },
    };
    const bool changesIndex[] { true, true, true, false, true, true };

    for (size_t i = 0; i < std::size (changes); ++i)
    {
        const auto before = versionOf();
        changes[i]();
        waitForScans (watcher, 2);
        EXPECT_EQ (versionOf() != before, changesIndex[i]) << "change " << i;
        const auto after = versionOf();
        waitForScans (watcher, 2);
        EXPECT_EQ (versionOf(), after) << "change " << i;
    }
}

TEST (SceneFolders, ScanningNeverCreatesTheUserFolderAndTheCommandsDo)
{
    const auto user = scenefolders::userFolder();
    ASSERT_FALSE (user.exists()) << "the tests' home already holds " << user.getFullPathName();
    EXPECT_EQ (scenefolders::defaultRoots().front().folder, user);
    EXPECT_EQ (scenefolders::defaultRoots().front().id, "user");

    {
        SceneWatcher watcher (scenefolders::defaultRoots(), immediate(), 5);
        waitForScans (watcher, 2);
        EXPECT_FALSE ((bool) indexOf (watcher)["roots"][0]["present"]);
    }
    EXPECT_FALSE (user.exists());

    TempFolder temp;
    const auto folder = temp.root.getChildFile ("Documents/Vexilune/Scenes");
    int created = 0;
    juce::Array<juce::File> opened;
    SceneFolderCommands commands (folder, [&created] { ++created; });
    commands.openInFileManager = [&opened] (const juce::File& shown) { opened.add (shown); };

    EXPECT_TRUE (commands.createFolder());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (commands.createFolder());
    EXPECT_EQ (created, 1);
    EXPECT_TRUE (opened.isEmpty());

    folder.deleteRecursively();
    EXPECT_TRUE (commands.openFolder());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (created, 2);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], folder);

    // A file where the folder should be: nothing is opened.
    folder.deleteRecursively();
    folder.replaceWithText ("a file");
    EXPECT_FALSE (commands.openFolder());
    EXPECT_EQ (opened.size(), 1);
}
