#include "content/ContentStore.h"
#include "content/CoreUpdater.h"
#include "content/SafeUnzip.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <regex>

namespace
{
// A page folder whose zip is comfortably above the 1024-byte minimum.
void writePage (const juce::File& folder, const juce::String& version)
{
    folder.getChildFile ("index.html").replaceWithText ("<!doctype html><title>" + version + "</title>");
    folder.getChildFile ("build-stamp.json").replaceWithText (R"({"version":")" + version + "\"}");
    juce::Random random (1);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    folder.getChildFile ("assets/noise.bin").getParentDirectory().createDirectory();
    folder.getChildFile ("assets/noise.bin").replaceWithData (noise.getData(), noise.getSize());
}

juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    // Zip timestamps start in 1980; the framework's writer shifts a negative year for earlier ones.
    const juce::Time stamp (2020, 0, 1, 0, 0);
    juce::ZipFile::Builder builder;
    for (const auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0, name, stamp);
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

juce::String padding() { return juce::String::repeatedString ("x", 2000); }

juce::String sha256Of (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return juce::SHA256 (data.getData(), data.getSize()).toHexString();
}

// The messages of the log, after checking each line's timestamp and CR LF ending.
juce::StringArray logMessages (const juce::File& packs)
{
    const auto text = packs.getChildFile ("update.log").loadFileAsString();
    EXPECT_TRUE (text.isEmpty() || text.endsWith ("\r\n"));

    juce::StringArray messages;
    const std::regex stamp (R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}([+-]\d{2}:\d{2}|Z) )");
    for (const auto& line : juce::StringArray::fromTokens (text.upToLastOccurrenceOf ("\n", false, false), "\n", ""))
    {
        EXPECT_TRUE (line.endsWithChar ('\r')) << line;
        const auto plain = line.trimCharactersAtEnd ("\r");
        std::smatch match;
        const auto s = plain.toStdString();
        EXPECT_TRUE (std::regex_search (s, match, stamp)) << s;
        messages.add (juce::String (s.substr ((size_t) match.length (0))));
    }
    return messages;
}

juce::StringArray folderNames (const juce::File& packs)
{
    juce::StringArray names;
    for (const auto& folder : packs.findChildFiles (juce::File::findDirectories, false, "*"))
        names.add (folder.getFileName());
    names.sort (false);
    return names;
}

// A served folder with one manifest per case below /<case>/packs/.
struct UpdaterFixture : ::testing::Test
{
    TempFolder temp;
    juce::File site = temp.root.getChildFile ("site");
    juce::File packs = temp.root.getChildFile ("user/Vexilune/packs");
    std::unique_ptr<LocalHttpServer> server;

    void SetUp() override
    {
        site.createDirectory();
        server = std::make_unique<LocalHttpServer> (site);
        ASSERT_TRUE (server->isRunning());
    }

    juce::String publish (const juce::String& caseName, const juce::String& version)
    {
        const auto page = temp.root.getChildFile ("pages/" + version);
        page.createDirectory();
        writePage (page, version);
        juce::ChildProcess tool;
        const auto out = site.getChildFile (caseName + "/packs");
        EXPECT_TRUE (tool.start (juce::StringArray { VEXILUNE_PUBLISH_TOOL, page.getFullPathName(), out.getFullPathName(),
                                                     "--base-url", server->url ("/" + caseName + "/packs/") }));
        tool.readAllProcessOutput();
        EXPECT_EQ (tool.getExitCode(), 0u);
        return out.getChildFile ("manifest.json").loadFileAsString();
    }

    void serve (const juce::String& path, const juce::String& text) { site.getChildFile (path).getParentDirectory().createDirectory(); site.getChildFile (path).replaceWithText (text); }
    void serve (const juce::String& path, const juce::MemoryBlock& data) { site.getChildFile (path).getParentDirectory().createDirectory(); site.getChildFile (path).replaceWithData (data.getData(), data.getSize()); }

    juce::String entry (const juce::String& version, const juce::String& bundlePath, const juce::String& sha = {}, const juce::String& id = "core")
    {
        return R"({"id":")" + id + R"(","version":")" + version + R"(","bundleUrl":")" + server->url (bundlePath) + "\""
             + (sha.isNotEmpty() ? R"(,"sha256":")" + sha + "\"" : juce::String()) + "}";
    }

    void manifest (const juce::String& caseName, const juce::String& packsJson)
    {
        serve (caseName + "/packs/manifest.json", R"({"packs":[)" + packsJson + "]}");
    }

    juce::StringArray run (const juce::String& caseName)
    {
        runCoreUpdate (juce::URL (server->url ("/" + caseName + "/packs/manifest.json")), packs);
        return logMessages (packs);
    }

    void record (const juce::String& version)
    {
        packs.createDirectory();
        packs.getChildFile ("state.json").replaceWithText (R"({"id":"core","version":")" + version + R"(","installedAt":1})");
    }
};
}

TEST_F (UpdaterFixture, PublishedBundleInstallsRecordsAndCleansUp)
{
    const auto manifestText = publish ("ok", "1.2.0");
    const auto parsed = juce::JSON::parse (manifestText);
    const auto core = parsed["packs"][0];
    EXPECT_EQ (core["id"].toString(), "core");
    EXPECT_EQ (core["sha256"].toString(), sha256Of (site.getChildFile ("ok/packs/core-1.2.0.zip")));

    // Leftovers that a successful install removes: an older copy, a crashed staging folder, a user's folder.
    for (const auto* name : { "core-1.0.0", "core-1.2.0.tmp-123", "my-stuff" })
        packs.getChildFile (name).createDirectory();
    packs.getChildFile ("notes.txt").replaceWithText ("kept");

    const auto size = site.getChildFile ("ok/packs/core-1.2.0.zip").getSize();
    EXPECT_EQ (run ("ok"), (juce::StringArray { "update check start", "manifest offers 1.2.0",
                                                "downloaded " + juce::String (size) + " bytes",
                                                "staged 1.2.0 - applies on next open" }));
    EXPECT_EQ (folderNames (packs), juce::StringArray { "core-1.2.0" });
    EXPECT_TRUE (packs.getChildFile ("core-1.2.0/index.html").existsAsFile());
    EXPECT_TRUE (packs.getChildFile ("core-1.2.0/assets/noise.bin").existsAsFile());
    EXPECT_TRUE (packs.getChildFile ("notes.txt").existsAsFile());

    const auto stateText = packs.getChildFile ("state.json").loadFileAsString();
    EXPECT_TRUE (stateText.contains ("\r\n")) << "pretty-printed with CR LF";
    const auto state = juce::JSON::parse (stateText);
    EXPECT_EQ (state["id"].toString(), "core");
    EXPECT_EQ (state["version"].toString(), "1.2.0");
    EXPECT_TRUE (state["installedAt"].isInt64() || state["installedAt"].isInt());
    EXPECT_LT (stateText.indexOf ("\"id\""), stateText.indexOf ("\"version\""));
    EXPECT_LT (stateText.indexOf ("\"version\""), stateText.indexOf ("\"installedAt\""));

    // The next web host of any process serves the new copy: the shipped one here is older.
    TempFolder bundle;
    bundle.write ("Vexilune.vst3/Contents/Resources/web/index.html", "shipped");
    bundle.write ("Vexilune.vst3/Contents/Resources/web/build-stamp.json", R"({"version":"1.0.0"})");
    EXPECT_EQ (resolveContentRoot (bundle.root.getChildFile ("Vexilune.vst3/Contents/x86_64-linux/Vexilune.so"), packs),
               packs.getChildFile ("core-1.2.0"));

    // A second attempt finds it installed.
    EXPECT_EQ (run ("ok")[6], "already at 1.2.0");
}

TEST_F (UpdaterFixture, EndingsBeforeTheDownloadLeaveNothingNew)
{
    serve ("notjson/packs/manifest.json", "this is not json");
    serve ("nopacks/packs/manifest.json", R"({"packs":{"id":"core"}})");
    manifest ("nocore", R"({"id":"skin","version":"1","bundleUrl":"x"})");
    manifest ("casing", entry ("2.0.0", "/b.zip", {}, "Core"));
    manifest ("noversion", entry ("", "/b.zip"));
    manifest ("nourl", R"({"id":"core","version":"1.0.0"})");
    manifest ("notobject", R"("core", 5)");

    struct Case { const char* name; const char* message; };
    const Case cases[] {
        { "missing", "manifest: no packs array" },
        { "notjson", "manifest: no packs array" },
        { "nopacks", "manifest: no packs array" },
        { "nocore", "manifest: no core bundle" },
        { "casing", "manifest: no core bundle" },
        { "noversion", "manifest: no core bundle" },
        { "nourl", "manifest: no core bundle" },
        { "notobject", "manifest: no core bundle" },
    };

    for (const auto& c : cases)
    {
        packs.deleteRecursively();
        EXPECT_EQ (run (c.name), (juce::StringArray { "update check start", c.message })) << c.name;
        EXPECT_EQ (packs.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1) << "only the log";
    }

    packs.deleteRecursively();
    runCoreUpdate (juce::URL ("http://127.0.0.1:9/packs/manifest.json"), packs);
    EXPECT_EQ (logMessages (packs), (juce::StringArray { "update check start", "manifest: no stream" }));
}

TEST_F (UpdaterFixture, VersionRulesDecideWhetherToDownload)
{
    auto zipBytes = zipOf ({ { "index.html", padding() } });
    serve ("b.zip", zipBytes);

    manifest ("same", entry ("1.2.0", "/b.zip"));
    record ("1.2");
    EXPECT_EQ (run ("same").joinIntoString ("|"), "update check start|manifest offers 1.2.0|already at 1.2");

    // The recorded folder's absence does not matter.
    packs.deleteRecursively();
    record ("3.0.0");
    manifest ("older", entry ("2.9.9", "/b.zip"));
    EXPECT_EQ (run ("older")[2], "already at 3.0.0");

    packs.deleteRecursively();
    record ("1.9.9");
    manifest ("newer", entry ("1.10.0", "/b.zip"));
    EXPECT_EQ (run ("newer").joinIntoString ("|"),
               "update check start|manifest offers 1.10.0|downloaded " + juce::String ((int) zipBytes.getSize()) + " bytes|staged 1.10.0 - applies on next open");

    for (const auto* brokenRecord : { "{broken", R"({"id":"core","version":""})" })
    {
        packs.deleteRecursively();
        packs.createDirectory();
        packs.getChildFile ("state.json").replaceWithText (brokenRecord);
        manifest ("fresh", entry ("0.0.1", "/b.zip"));
        EXPECT_EQ (run ("fresh").joinIntoString ("|").fromLastOccurrenceOf ("|", false, false), "staged 0.0.1 - applies on next open")
            << brokenRecord << ": treated as nothing installed";
    }
}

TEST_F (UpdaterFixture, TheLastCoreEntryWins)
{
    serve ("two.zip", zipOf ({ { "index.html", "second" + padding() } }));
    manifest ("two", entry ("1.0.0", "/missing.zip") + "," + R"({"id":"skin"})" + "," + entry ("1.1.0", "/two.zip"));
    EXPECT_EQ (run ("two")[1], "manifest offers 1.1.0");
    EXPECT_TRUE (packs.getChildFile ("core-1.1.0/index.html").loadFileAsString().startsWith ("second"));
}

TEST_F (UpdaterFixture, BundleSizeAndDigestChecks)
{
    // Stored (uncompressed) zips of an exact size: 1023 and 1024 bytes.
    const auto zipOfSize = [] (int total)
    {
        const auto overhead = (int) zipOf ({ { "index.html", "" } }).getSize();
        return zipOf ({ { "index.html", juce::String::repeatedString ("y", total - overhead) } });
    };
    const auto small = zipOfSize (1023);
    const auto exact = zipOfSize (1024);
    ASSERT_EQ (small.getSize(), 1023u);
    ASSERT_EQ (exact.getSize(), 1024u);
    serve ("small.zip", small);
    serve ("exact.zip", exact);

    const auto good = zipOf ({ { "index.html", padding() } });
    serve ("good.zip", good);
    const auto digest = juce::SHA256 (good.getData(), good.getSize()).toHexString();

    struct Case { const char* name; juce::String entryJson; juce::String last; };
    const Case cases[] {
        { "small", entry ("1.0.0", "/small.zip"), "bundle: too small 1023" },
        { "exact", entry ("1.0.0", "/exact.zip"), "staged 1.0.0 - applies on next open" },
        { "missing", entry ("1.0.0", "/nothing-here.zip"), "bundle: too small" },
        { "mismatch", entry ("1.0.0", "/good.zip", juce::String::repeatedString ("ab", 32)), "sha256 mismatch: " + digest },
        { "upper", entry ("1.0.0", "/good.zip", digest.toUpperCase()), "staged 1.0.0 - applies on next open" },
        { "nodigest", entry ("1.0.0", "/good.zip"), "staged 1.0.0 - applies on next open" },
    };

    for (const auto& c : cases)
    {
        packs.deleteRecursively();
        manifest (c.name, c.entryJson);
        const auto messages = run (c.name);
        EXPECT_TRUE (messages[messages.size() - 1].startsWith (c.last)) << c.name << ": " << messages.joinIntoString ("|");
        const auto installed = c.last.startsWith ("staged");
        EXPECT_EQ (folderNames (packs).size(), installed ? 1 : 0) << c.name;
        EXPECT_EQ (packs.getChildFile ("state.json").existsAsFile(), installed) << c.name;
    }
}

TEST_F (UpdaterFixture, UnsafeOrBrokenBundlesEndWithUnzipFailedAndLeaveNothing)
{
    struct Case { const char* name; juce::MemoryBlock zip; };
    const Case cases[] {
        { "nested", zipOf ({ { "site/index.html", padding() } }) },
        { "dotdot", zipOf ({ { "index.html", padding() }, { "../escaped.html", "x" } }) },
        { "innerdotdot", zipOf ({ { "index.html", padding() }, { "a/../../escaped.html", "x" } }) },
        { "absolute", zipOf ({ { "index.html", padding() }, { "/tmp/vexilune-escaped.html", "x" } }) },
        { "notzip", [] { juce::MemoryBlock b; b.setSize (4000, true); return b; }() },
    };

    for (const auto& c : cases)
    {
        packs.deleteRecursively();
        serve (juce::String (c.name) + ".zip", c.zip);
        manifest (c.name, entry ("1.0.0", "/" + juce::String (c.name) + ".zip"));
        EXPECT_EQ (run (c.name).joinIntoString ("|").fromLastOccurrenceOf ("|", false, false), "unzip failed") << c.name;
        EXPECT_TRUE (folderNames (packs).isEmpty()) << c.name << ": " << folderNames (packs).joinIntoString (",");
        EXPECT_FALSE (packs.getChildFile ("state.json").exists());
        EXPECT_FALSE (packs.getSiblingFile ("escaped.html").exists());
        EXPECT_FALSE (temp.root.getChildFile ("user/escaped.html").exists());
    }
    EXPECT_FALSE (juce::File ("/tmp/vexilune-escaped.html").exists());
}

TEST_F (UpdaterFixture, LinksLeadingOutAndMalformedNamesAreRefused)
{
    // Zips with link entries or raw name bytes, made by the fixture script from Python's zipfile.
    const juce::File fixtures (VEXILUNE_FIXTURES);
    for (const auto* name : { "link-out.zip", "link-top-level-out.zip", "link-absolute.zip", "link-huge.zip", "link-huge-stored.zip", "name-not-utf8.zip" })
    {
        packs.deleteRecursively();
        juce::MemoryBlock data;
        ASSERT_TRUE (fixtures.getChildFile (name).loadFileAsData (data)) << name;
        serve (name, data);
        const auto caseName = juce::String (name).upToFirstOccurrenceOf (".", false, false);
        manifest (caseName, entry ("1.0.0", juce::String ("/") + name));
        EXPECT_EQ (run (caseName).joinIntoString ("|").fromLastOccurrenceOf ("|", false, false), "unzip failed") << name;
        EXPECT_TRUE (folderNames (packs).isEmpty()) << name;
    }

    juce::MemoryBlock inside;
    ASSERT_TRUE (fixtures.getChildFile ("link-inside.zip").loadFileAsData (inside));
    serve ("inside.zip", inside);
    packs.deleteRecursively();
    manifest ("inside", entry ("1.0.0", "/inside.zip"));
    EXPECT_EQ (run ("inside").joinIntoString ("|").fromLastOccurrenceOf ("|", false, false), "staged 1.0.0 - applies on next open");
}

TEST_F (UpdaterFixture, SafeFormEndings)
{
    serve ("b.zip", zipOf ({ { "index.html", padding() } }));
    const auto longVersion = juce::String::repeatedString ("1", 65);
    const auto bundleUrl = server->url ("/b.zip");

    struct Case { const char* name; juce::String packsJson; juce::String last; };
    const Case cases[] {
        { "dotdot", entry ("../../evil", "/b.zip"), "manifest: bad version ../../evil" },
        { "slash", entry ("1/2", "/b.zip"), "manifest: bad version 1/2" },
        { "backslash", entry ("1\\\\2", "/b.zip"), "manifest: bad version 1\\2" },
        { "long", entry (longVersion, "/b.zip"), "manifest: bad version " + longVersion },
        { "plainhttp", R"({"id":"core","version":"1.0.0","bundleUrl":"http://example.com/b.zip"})", "bundle: not https" },
        { "ftp", R"({"id":"core","version":"1.0.0","bundleUrl":"ftp://127.0.0.1/b.zip"})", "bundle: not https" },
        { "userinfo", R"({"id":"core","version":"1.0.0","bundleUrl":"http://127.0.0.1@example.com/b.zip"})", "bundle: not https" },
        { "localhost", R"({"id":"core","version":"1.0.0","bundleUrl":")" + bundleUrl.replace ("127.0.0.1", "localhost") + "\"}", "staged 1.0.0 - applies on next open" },
    };

    for (const auto& c : cases)
    {
        packs.deleteRecursively();
        manifest (c.name, c.packsJson);
        const auto messages = run (c.name);
        EXPECT_EQ (messages[messages.size() - 1], c.last) << c.name;
        EXPECT_FALSE (temp.root.getChildFile ("evil").exists());
    }

    packs.deleteRecursively();
    runCoreUpdate (juce::URL ("http://example.com/packs/manifest.json"), packs);
    EXPECT_EQ (logMessages (packs), (juce::StringArray { "update check start", "manifest: not https" }));
}

TEST (ContentUrls, HttpsEverywhereAndPlainHttpOnlyOnThisMachine)
{
    const std::pair<const char*, bool> cases[] {
        { "https://content.vexilune.app/packs/manifest.json", true },
        { "http://127.0.0.1:8000/x.zip", true },
        { "http://localhost/x.zip", true },
        { "http://[::1]:80/x.zip", true },
        { "http://content.vexilune.app/x.zip", false },
        { "http://127.0.0.1.example.com/x.zip", false },
        { "http://localhost@example.com/x.zip", false },
        { "file:///etc/passwd", false },
        { "x.zip", false },
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ (isAllowedContentUrl (juce::URL (url)), allowed) << url;
}

TEST (SafeUnzip, PathsThatStayInside)
{
    const std::pair<const char*, bool> cases[] {
        { "index.html", true }, { "a/b/../c.js", true }, { "./a", true }, { "a//b", true },
        { "../a", false }, { "a/../../b", false }, { "/etc/passwd", false }, { "\\x", false },
        { "C:/x", false }, { "~/x", false }, { "a\\..\\..\\b", false },
    };
    for (const auto& [path, inside] : cases)
        EXPECT_EQ (staysInside (path), inside) << path;
}
