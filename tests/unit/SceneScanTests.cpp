#include "content/SceneScanner.h"
#include "support/TempFolder.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// Scans read every changed file at once; the test that writes files while they are scanned
// sets its own settle time.
scenescan::Limits immediate()
{
    scenescan::Limits limits;
    limits.settleMs = 0;
    return limits;
}

fs::path pathOf (const juce::File& file)
{
    return fs::u8path (file.getFullPathName().toStdString());
}

juce::String isf (const juce::String& json, const juce::String& body = "void main() { gl_FragColor = vec4(0.0); }\n")
{
    return "/*" + json + "*/\n" + body;
}

const sceneindex::Scene* findScene (const sceneindex::Index& index, const juce::String& root, const juce::String& path)
{
    for (const auto& scene : index.scenes)
        if (scene.root == root && scene.path == path)
            return &scene;
    return nullptr;
}

juce::String reasonFor (const sceneindex::Index& index, const juce::String& path)
{
    for (const auto& skipped : index.skipped)
        if (skipped.path == path)
            return skipped.reason;
    return {};
}

juce::StringArray companionPaths (const sceneindex::Scene& scene)
{
    juce::StringArray paths;
    for (const auto& companion : scene.companions)
        paths.add (companion.path);
    return paths;
}
}

TEST (SceneHeader, ReadsTheFieldsAListShowsAndTheRole)
{
    struct Case
    {
        const char* name;
        juce::String source;
        bool readable;
        const char* role;
        const char* description;
        const char* categories;
        const char* imported;
    };
    const Case cases[] {
        { "generator with a licence comment first",
          "// MIT licence\n/* written by hand */\n" + isf (R"({"DESCRIPTION":"Bass tunnel","CREDIT":"me","CATEGORIES":["Tunnel","Audio"],"INPUTS":[{"NAME":"speed","TYPE":"float","LABEL":"Speed"}]})"),
          true,
          "generator",
          "Bass tunnel",
          "Tunnel,Audio",
          "" },
        { "filter, categories as one string",
          isf (R"({"CATEGORIES":"Blur","INPUTS":[{"NAME":"inputImage","TYPE":"image"}]})"),
          true,
          "filter",
          "",
          "Blur",
          "" },
        { "transition",
          isf (R"({"INPUTS":[{"NAME":"startImage","TYPE":"image"},{"NAME":"endImage","TYPE":"image"},{"NAME":"progress","TYPE":"float"}]})"),
          true,
          "transition",
          "",
          "",
          "" },
        { "transition without progress is a generator",
          isf (R"({"INPUTS":[{"NAME":"startImage","TYPE":"image"},{"NAME":"endImage","TYPE":"image"}]})"),
          true,
          "generator",
          "",
          "",
          "" },
        { "version 2 imports", isf (R"({"ISFVSN":"2","IMPORTED":{"noise":{"PATH":"pics/noise.png"},"logo":{"PATH":"..\\logo.jpg"}}})"), true, "generator", "", "", "pics/noise.png,..\\logo.jpg" },
        { "version 1 imports", isf (R"({"IMPORTED":[{"NAME":"noise","PATH":"noise.png"}]})"), true, "generator", "", "", "noise.png" },
        { "byte order mark and CRLF", juce::String::charToString (0xfeff) + "/*{\r\n\"DESCRIPTION\": \"crlf\"\r\n}*/\r\nvoid main(){}", true, "generator", "crlf", "", "" },
        { "JSON with a missing quote", isf (R"({"DESCRIPTION":"quote,"CREDIT":"x"})"), false, "generator", "", "", "" },
        { "no header", "void main() {}", false, "generator", "", "", "" },
        { "a header comment never closed", "/*{\"DESCRIPTION\":\"x\"}", false, "generator", "", "", "" },
        { "fields of the wrong types", isf (R"({"DESCRIPTION":5,"CATEGORIES":[1,"A",null],"INPUTS":"none","IMPORTED":7})"), true, "generator", "", "A", "" },
    };

    for (const auto& c : cases)
    {
        const auto header = readSceneHeader (c.source);
        EXPECT_EQ (header.readable, c.readable) << c.name;
        EXPECT_EQ (header.role, c.role) << c.name;
        EXPECT_EQ (header.description, c.description) << c.name;
        EXPECT_EQ (header.categories.joinIntoString (","), c.categories) << c.name;
        EXPECT_EQ (header.importedPaths.joinIntoString (","), c.imported) << c.name;
    }

    const auto tunnel = readSceneHeader (cases[0].source);
    ASSERT_EQ (tunnel.inputs.size(), 1u);
    EXPECT_EQ (tunnel.inputs[0].name, "speed");
    EXPECT_EQ (tunnel.inputs[0].type, "float");
    EXPECT_EQ (tunnel.inputs[0].label, "Speed");
    EXPECT_EQ (tunnel.credit, "me");
}

TEST (SceneScan, ListsScenesWithTheirFilesAndSkipsWhatItMayNotServe)
{
    TempFolder temp;
    const auto root = temp.root.getChildFile ("Scenes");
    const auto tunnel = isf (R"({"DESCRIPTION":"Bass tunnel","IMPORTED":{"noise":{"PATH":"textures/noise.png"}}})");
    temp.write ("Scenes/Tunnels/Bass Tunnel.fs", tunnel);
    temp.write ("Scenes/Tunnels/Bass Tunnel.vs", "void main() { isf_vertShaderInit(); }");
    temp.write ("Scenes/Tunnels/Bass Tunnel.json", "{}");
    temp.write ("Scenes/Tunnels/noise.png", "png bytes");
    temp.write ("Scenes/Tunnels/unrelated.png", "png bytes");
    temp.write ("Scenes/Tunnels/notes.txt", "text");
    // A picture beside the root, which a scene reaches for with "../".
    temp.write ("secret.png", "outside");
    temp.write ("Scenes/Reach.fs", isf (R"({"IMPORTED":{"s":{"PATH":"../secret.png"}}})"));
    temp.write ("Scenes/Plain.fs", isf ("{}"));
    temp.write ("Scenes/No Header.fs", "void main() {}");
    std::ofstream (pathOf (root.getChildFile ("Latin1.fs"))) << "/*{\"DESCRIPTION\":\"caf\xe9\"}*/";
    temp.write ("Scenes/Huge Picture.fs", isf (R"({"IMPORTED":{"big":{"PATH":"big.png"}}})"));
    std::ofstream (pathOf (root.getChildFile ("big.png")));
    fs::resize_file (pathOf (root.getChildFile ("big.png")), 20 << 20);
    // 50 MB that are never read: the listing's size says enough.
    std::ofstream (pathOf (root.getChildFile ("Huge.fs")));
    fs::resize_file (pathOf (root.getChildFile ("Huge.fs")), 50 << 20);
    std::ofstream (pathOf (root) / std::string ("caf\xe9.fs")) << isf ("{}");
    fs::create_symlink ("/etc", pathOf (root.getChildFile ("etc")));
    fs::create_symlink ("/etc/passwd", pathOf (root.getChildFile ("passwd.fs")));
    fs::create_symlink (pathOf (temp.root.getChildFile ("secret.png")), pathOf (root.getChildFile ("Tunnels/linked.png")));
    fs::create_symlink ("Plain.fs", pathOf (root.getChildFile ("Alias.fs")));
    fs::create_symlink ("missing.fs", pathOf (root.getChildFile ("Dangling.fs")));
    fs::create_symlink ("Tunnels", pathOf (root.getChildFile ("Tunnels again")));
    temp.write ("Scenes/a/b/c/d/e/f/g/Deep.fs", isf ("{}"));

    const auto index = scenescan::scan ({ { "user", root }, { "missing", temp.root.getChildFile ("nothing here") } }, immediate(), {});

    ASSERT_EQ (index.roots.size(), 2u);
    EXPECT_TRUE (index.roots[0].present);
    EXPECT_FALSE (index.roots[0].truncated);
    EXPECT_FALSE (index.roots[1].present);

    const auto* bass = findScene (index, "user", "Tunnels/Bass Tunnel.fs");
    ASSERT_NE (bass, nullptr);
    EXPECT_EQ (bass->header.description, "Bass tunnel");
    juce::MemoryBlock bytes;
    root.getChildFile ("Tunnels/Bass Tunnel.fs").loadFileAsData (bytes);
    EXPECT_EQ (bass->size, (juce::int64) bytes.getSize());
    EXPECT_EQ (bass->sha256, juce::SHA256 (bytes).toHexString());
    EXPECT_EQ (companionPaths (*bass).joinIntoString ("|"), "Tunnels/Bass Tunnel.vs|Tunnels/Bass Tunnel.json|Tunnels/noise.png");

    const auto* reach = findScene (index, "user", "Reach.fs");
    ASSERT_NE (reach, nullptr);
    EXPECT_TRUE (reach->companions.empty());
    ASSERT_NE (findScene (index, "user", "Plain.fs"), nullptr);
    ASSERT_NE (findScene (index, "user", "Alias.fs"), nullptr);

    struct Case
    {
        const char* path;
        const char* reason; // empty: listed without a reason
    };
    const Case skipped[] {
        { "Huge.fs", "larger than 1 MiB" },
        { "Huge Picture.fs", "its file big.png is larger than 16 MiB" },
        { "No Header.fs", "no ISF header" },
        { "Latin1.fs", "not UTF-8 text" },
        { "", "a name in this folder is not valid UTF-8" },
        { "etc", "a link that leads outside the folder" },
        { "passwd.fs", "a link that leads outside the folder" },
        { "Tunnels/linked.png", "a link that leads outside the folder" },
        { "Dangling.fs", "a link that leads nowhere" },
        { "Tunnels again", "a link to a folder is not followed" },
        { "a/b/c/d/e/f/g", "more than 6 folders deep" },
    };

    for (const auto& c : skipped)
    {
        EXPECT_TRUE (reasonFor (index, c.path).startsWith (c.reason)) << c.path << ": " << reasonFor (index, c.path);
        EXPECT_EQ (findScene (index, "user", c.path), nullptr) << c.path;
    }

    EXPECT_EQ (index.scenes.size(), 4u);

    // Exactly the scenes' own files are served, from their real locations inside the root.
    juce::StringArray served;
    for (const auto& [key, file] : index.served)
    {
        served.add (key);
        EXPECT_TRUE (scenescan::isInside (file.real, file.realRoot)) << key;
    }
    EXPECT_EQ (served.joinIntoString ("|"), "user/Alias.fs|user/Plain.fs|user/Reach.fs|user/Tunnels/Bass Tunnel.fs|user/Tunnels/Bass Tunnel.json|user/Tunnels/Bass Tunnel.vs|user/Tunnels/noise.png");
    EXPECT_EQ (index.served.at ("user/Alias.fs").real, scenescan::realLocation (pathOf (root.getChildFile ("Plain.fs"))));

    fs::remove (pathOf (root) / std::string ("caf\xe9.fs"));
}

TEST (SceneScan, ScenesOfTheSameNameInTwoRootsAreBothListed)
{
    TempFolder temp;
    temp.write ("one/Tunnel.fs", isf (R"({"DESCRIPTION":"first"})"));
    temp.write ("two/Tunnel.fs", isf (R"({"DESCRIPTION":"second"})"));

    const auto index = scenescan::scan ({ { "user", temp.root.getChildFile ("one") }, { "isf-shared", temp.root.getChildFile ("two") } }, immediate(), {});

    ASSERT_EQ (index.scenes.size(), 2u);
    EXPECT_EQ (findScene (index, "user", "Tunnel.fs")->header.description, "first");
    EXPECT_EQ (findScene (index, "isf-shared", "Tunnel.fs")->header.description, "second");
    EXPECT_EQ (index.served.count ("user/Tunnel.fs"), 1u);
    EXPECT_EQ (index.served.count ("isf-shared/Tunnel.fs"), 1u);
}

TEST (SceneScan, AFolderOfFiveThousandFilesStopsAtTheLimitAndSaysSo)
{
    TempFolder temp;
    const auto root = temp.root.getChildFile ("many");
    root.createDirectory();
    const auto text = isf (R"({"DESCRIPTION":"one of many"})").toStdString();
    for (int i = 0; i < 5000; ++i)
        std::ofstream (pathOf (root) / ("Scene " + std::to_string (i) + ".fs")) << text;
    temp.write ("other/Kept.fs", isf ("{}"));

    const auto index = scenescan::scan ({ { "user", root }, { "other", temp.root.getChildFile ("other") } }, immediate(), {});

    EXPECT_TRUE (index.roots[0].truncated);
    EXPECT_TRUE (index.roots[1].truncated);
    EXPECT_EQ (index.scenes.size(), 4000u);
    EXPECT_TRUE (index.skipped.empty());
}

TEST (SceneScan, AnUnchangedFileKeepsItsEntryWithoutBeingReadAgain)
{
    TempFolder temp;
    const auto file = temp.write ("Scenes/Tunnel.fs", isf (R"({"DESCRIPTION":"before"})"));
    const std::vector<scenescan::RootFolder> roots { { "user", temp.root.getChildFile ("Scenes") } };
    const auto first = scenescan::scan (roots, immediate(), {});
    ASSERT_EQ (first.scenes.size(), 1u);

    // Same size and time: the listing says nothing changed, so the old entry stands.
    const auto time = file.getLastModificationTime();
    file.replaceWithText (isf (R"({"DESCRIPTION":"after!"})"));
    file.setLastModificationTime (time);
    EXPECT_EQ (scenescan::scan (roots, immediate(), first).scenes[0].header.description, "before");

    file.setLastModificationTime (time + juce::RelativeTime::seconds (1));
    EXPECT_EQ (scenescan::scan (roots, immediate(), first).scenes[0].header.description, "after!");

    // A file refused for what it holds is not read again either until the listing shows a change.
    const auto broken = temp.write ("Scenes/Broken.fs", "void main() { gl_FragColor = vec4(1.00000000); }");
    const auto refused = scenescan::scan (roots, immediate(), first);
    ASSERT_EQ (refused.skipped.size(), 1u);
    const auto brokenTime = broken.getLastModificationTime();
    broken.replaceWithText ("/*{}*/ void main() { gl_FragColor = vec4(1.0); }");
    broken.setLastModificationTime (brokenTime);
    ASSERT_EQ (broken.getSize(), 48);
    EXPECT_EQ (scenescan::scan (roots, immediate(), refused).skipped.size(), 1u);
    broken.setLastModificationTime (brokenTime + juce::RelativeTime::seconds (1));
    const auto fixed = scenescan::scan (roots, immediate(), refused);
    EXPECT_TRUE (fixed.skipped.empty());
    EXPECT_EQ (fixed.scenes.size(), 2u);
}

TEST (SceneScan, AFileWrittenWhileItIsScannedGivesItsOldEntryOrNoneButNeverATornOne)
{
    TempFolder temp;
    const auto root = temp.root.getChildFile ("Scenes");
    const auto file = root.getChildFile ("Live.fs");
    root.createDirectory();

    // Each version is large and written in several pieces, as an editor saving in place does.
    const auto version = [] (int number) {
        return isf ("{\"DESCRIPTION\":\"" + juce::String (number) + "\"}", juce::String::repeatedString ("// padding " + juce::String (number) + "\n", 8000 + 37 * (number % 50)))
            .toStdString();
    };
    const auto hashOf = [] (const std::string& text) { return juce::SHA256 (text.data(), text.size()).toHexString(); };
    const auto write = [&] (int number) {
        const auto text = version (number);
        std::ofstream out (pathOf (file), std::ios::binary | std::ios::trunc);
        for (size_t at = 0; at < text.size(); at += 16384)
        {
            out.write (text.data() + at, (std::streamsize) std::min<size_t> (16384, text.size() - at));
            out.flush();
        }
    };

    // However slowly the machine runs the writer, its file never looks still for this long.
    scenescan::Limits limits;
    limits.settleMs = 10 * 60 * 1000;
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    write (0);
    file.setLastModificationTime (longAgo);
    const std::vector<scenescan::RootFolder> roots { { "user", root } };
    auto index = scenescan::scan (roots, limits, {});
    ASSERT_EQ (index.scenes.size(), 1u);

    std::atomic<bool> writing { true };
    std::atomic<int> written { 0 };
    std::thread writer ([&] {
        for (int number = 1; writing; ++number)
        {
            write (number);
            written = number;
        }
    });

    int listed = 0;
    for (int pass = 0; pass < 300 || written < 20; ++pass)
    {
        index = scenescan::scan (roots, limits, index);
        for (const auto& scene : index.scenes)
        {
            ++listed;
            ASSERT_EQ (scene.sha256, hashOf (version (scene.header.description.getIntValue()))) << scene.header.description;
            ASSERT_EQ (scene.size, (juce::int64) version (scene.header.description.getIntValue()).size());
        }
    }

    writing = false;
    writer.join();
    EXPECT_GT (listed, 0);

    file.setLastModificationTime (longAgo);
    index = scenescan::scan (roots, limits, index);
    ASSERT_EQ (index.scenes.size(), 1u);
    EXPECT_EQ (index.scenes[0].sha256, hashOf (version (written)));
}

TEST (SceneScan, AFileModifiedJustNowWaitsUntilItHasBeenStill)
{
    TempFolder temp;
    const auto root = temp.root.getChildFile ("Scenes");
    const auto file = temp.write ("Scenes/Tunnel.fs", isf (R"({"DESCRIPTION":"saved"})"));
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    file.setLastModificationTime (longAgo);
    const std::vector<scenescan::RootFolder> roots { { "user", root } };
    scenescan::Limits limits;
    limits.settleMs = 10 * 60 * 1000;
    const auto saved = scenescan::scan (roots, limits, {});
    ASSERT_EQ (saved.scenes.size(), 1u);

    // Half of a save in place: a consistent file that is not the one being written.
    file.replaceWithText ("/*{\"DESCRIPTION\":\"half");
    temp.write ("Scenes/New.fs", isf ("{}"));
    const auto writing = scenescan::scan (roots, limits, saved);
    ASSERT_EQ (writing.scenes.size(), 1u);
    EXPECT_EQ (writing.scenes[0].header.description, "saved");
    EXPECT_EQ (writing.served.count ("user/Tunnel.fs"), 1u);
    EXPECT_EQ (reasonFor (writing, "New.fs"), "being written");

    file.replaceWithText (isf (R"({"DESCRIPTION":"saved again"})"));
    file.setLastModificationTime (longAgo);
    root.getChildFile ("New.fs").setLastModificationTime (longAgo);
    const auto still = scenescan::scan (roots, limits, writing);
    ASSERT_EQ (still.scenes.size(), 2u);
    EXPECT_EQ (findScene (still, "user", "Tunnel.fs")->header.description, "saved again");
    EXPECT_TRUE (still.skipped.empty());
}

TEST (SceneScan, ReadsAFileOnlyWhenItStayedTheSameWhileRead)
{
    TempFolder temp;
    const auto file = temp.write ("a.fs", "0123456789");

    auto read = scenescan::readSteadily (pathOf (file), 10);
    EXPECT_EQ (read.outcome, scenescan::Read::Outcome::read);
    EXPECT_EQ (read.bytes, "0123456789");
    EXPECT_EQ (scenescan::readSteadily (pathOf (file), 9).outcome, scenescan::Read::Outcome::tooLarge);
    EXPECT_EQ (scenescan::readSteadily (pathOf (temp.root.getChildFile ("missing.fs")), 10).outcome, scenescan::Read::Outcome::unreadable);
    EXPECT_EQ (scenescan::readSteadily (pathOf (temp.root), 10).outcome, scenescan::Read::Outcome::unreadable);
    // A file whose listed size is not what reading it gives.
    EXPECT_EQ (scenescan::readSteadily ("/proc/self/status", 1 << 20).outcome, scenescan::Read::Outcome::changed);
}
