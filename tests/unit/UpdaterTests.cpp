#include "content/ContentStore.h"
#include "content/CoreUpdater.h"
#include "content/PacksLock.h"
#include "content/PacksRecord.h"
#include "content/SafeUnzip.h"
#include "support/LocalHttpServer.h"
#include "support/ReleaseKey.h"
#include "support/TempFolder.h"
#include "support/ZipOf.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <regex>
#include <thread>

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

juce::String padding() { return juce::String::repeatedString ("x", 2000); }

// A bundle of the version with a stamp that says so.
juce::MemoryBlock bundleOf (const juce::String& version, const juce::String& extra = {})
{
    juce::Random random (7);
    juce::String noise;
    for (int i = 0; i < 1500; ++i)
        noise << juce::String::toHexString (random.nextInt (256));
    return zipOf ({ { "index.html", "<title>" + version + "</title>" + extra + noise },
                    { "build-stamp.json", R"({"version":")" + version + "\"}" } });
}

juce::String sha256Of (const juce::MemoryBlock& data)
{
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

// Everything below root, as sorted relative paths: shows whatever an attempt wrote, wherever.
juce::StringArray treeOf (const juce::File& root)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, juce::File::FollowSymlinks::no))
        paths.add (entry.getFile().getRelativePathFrom (root));
    paths.sort (false);
    return paths;
}

// A served site with one manifest per case below /<case>/packs/, a release key the plug-in
// trusts, and a packs folder inside a user folder, so that anything written beside it shows.
struct UpdaterFixture : ::testing::Test
{
    TempFolder temp;
    juce::File site = temp.root.getChildFile ("site");
    juce::File user = temp.root.getChildFile ("user");
    juce::File packs = user.getChildFile ("Vexilune/packs");
    ReleaseKey key;
    std::unique_ptr<LocalHttpServer> server;
    UpdaterSettings settings;

    void SetUp() override
    {
        site.createDirectory();
        server = std::make_unique<LocalHttpServer> (site);
        ASSERT_TRUE (server->isRunning());
        ASSERT_EQ (key.publicKey.length(), 44);
        settings.packs = packs;
        settings.trustedKeys = { key.publicKey };
    }

    juce::String publish (const juce::String& caseName, const juce::String& version)
    {
        const auto page = temp.root.getChildFile ("pages/" + version);
        page.createDirectory();
        writePage (page, version);
        juce::ChildProcess tool;
        const auto out = site.getChildFile (caseName + "/packs");
        EXPECT_TRUE (tool.start (juce::StringArray { VEXILUNE_PUBLISH_TOOL, page.getFullPathName(), out.getFullPathName(), "--base-url", server->url ("/" + caseName + "/packs/"), "--key", key.secretFile.getFullPathName() }));
        tool.readAllProcessOutput();
        EXPECT_EQ (tool.getExitCode(), 0u);
        return out.getChildFile ("manifest.json").loadFileAsString();
    }

    void serve (const juce::String& path, const juce::String& text)
    {
        site.getChildFile (path).getParentDirectory().createDirectory();
        site.getChildFile (path).replaceWithText (text);
    }
    void serve (const juce::String& path, const juce::MemoryBlock& data)
    {
        site.getChildFile (path).getParentDirectory().createDirectory();
        site.getChildFile (path).replaceWithData (data.getData(), data.getSize());
    }

    // A core entry for the bundle served at bundlePath, signed by signer as the publishing
    // tool signs it; change edits the entry after signing.
    juce::String entry (const juce::String& version, const juce::String& bundlePath, juce::int64 releasedAt = 1000, const std::function<void (juce::DynamicObject&)>& change = {}, const ReleaseKey* signer = nullptr)
    {
        juce::MemoryBlock bundle;
        site.getChildFile (bundlePath.trimCharactersAtStart ("/")).loadFileAsData (bundle);
        const SignedRelease release { "core", version, sha256Of (bundle), (juce::int64) bundle.getSize(), releasedAt };

        juce::DynamicObject::Ptr json (new juce::DynamicObject());
        json->setProperty ("id", "core");
        json->setProperty ("version", version);
        json->setProperty ("bundleUrl", server->url (bundlePath));
        json->setProperty ("sha256", release.sha256);
        json->setProperty ("size", release.size);
        json->setProperty ("releasedAt", releasedAt);
        json->setProperty ("signature", (signer != nullptr ? *signer : key).sign (release));
        if (change)
            change (*json);
        return juce::JSON::toString (juce::var (json.get()), true);
    }

    void manifest (const juce::String& caseName, const juce::String& packsJson)
    {
        serve (caseName + "/packs/manifest.json", R"({"packs":[)" + packsJson + "]}");
    }

    juce::StringArray run (const juce::String& caseName)
    {
        settings.manifestEndpoint = juce::URL (server->url ("/" + caseName + "/packs/manifest.json"));
        runCoreUpdate (settings);
        return logMessages (packs);
    }

    // A fresh packs folder holding only a record.
    void record (const juce::String& version, juce::int64 releasedAt = 0, const juce::StringArray& bad = {})
    {
        packs.deleteRecursively();
        packs.createDirectory();
        PacksRecord installed;
        installed.id = "core";
        installed.version = version;
        installed.installedAt = 1;
        installed.releasedAt = releasedAt;
        installed.badVersions = bad;
        packsrecord::write (packs, installed);
    }

    // Nothing was written beside the packs folder, nor anywhere in the user's folder.
    void expectNothingOutsideThePacksFolder (const juce::String& caseName)
    {
        const auto packsPath = packs.getRelativePathFrom (user);
        for (const auto& path : treeOf (user))
            EXPECT_TRUE (path == "Vexilune" || path == packsPath || path.startsWith (packsPath + juce::File::getSeparatorString()))
                << caseName << ": " << path;
    }
};
}

TEST_F (UpdaterFixture, PublishedBundleInstallsRecordsAndCleansUp)
{
    const auto manifestText = publish ("ok", "1.2.0");
    const auto core = juce::JSON::parse (manifestText)["packs"][0];
    const auto zip = site.getChildFile ("ok/packs/core-1.2.0.zip");
    juce::MemoryBlock zipData;
    zip.loadFileAsData (zipData);
    EXPECT_EQ (core["id"].toString(), "core");
    EXPECT_EQ (core["sha256"].toString(), sha256Of (zipData));
    EXPECT_EQ ((juce::int64) core["size"], zip.getSize());
    EXPECT_GT ((juce::int64) core["releasedAt"], (juce::int64) 1700000000000);

    // Leftovers that a successful install removes: an older copy, a crashed staging folder, a user's folder.
    for (const auto* name : { "core-1.0.0", "core-1.2.0.tmp-123", "my-stuff" })
        packs.getChildFile (name).createDirectory();
    packs.getChildFile ("notes.txt").replaceWithText ("kept");

    EXPECT_EQ (run ("ok"), (juce::StringArray { "update check start", "manifest offers 1.2.0", "downloaded " + juce::String (zip.getSize()) + " bytes", "staged 1.2.0 - applies on next open" }));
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
    EXPECT_EQ (state["releasedAt"], core["releasedAt"]);
    EXPECT_EQ (state["proven"], juce::var (false)) << "on trial until its page starts";
    EXPECT_LT (stateText.indexOf ("\"id\""), stateText.indexOf ("\"version\""));
    EXPECT_LT (stateText.indexOf ("\"version\""), stateText.indexOf ("\"installedAt\""));

    // The next web host of any process serves the new copy: the shipped one here is older.
    TempFolder bundle;
    bundle.write ("Vexilune.vst3/Contents/Resources/web/index.html", "shipped");
    bundle.write ("Vexilune.vst3/Contents/Resources/web/build-stamp.json", R"({"version":"1.0.0"})");
    const auto module = bundle.root.getChildFile ("Vexilune.vst3/Contents/x86_64-linux/Vexilune.so");
    EXPECT_EQ (resolveContentRoot (module, packs), packs.getChildFile ("core-1.2.0"));
    EXPECT_EQ (versionOnProbation (packs.getChildFile ("core-1.2.0"), packs), "1.2.0");

    // A second attempt finds it installed.
    EXPECT_EQ (run ("ok")[6], "already at 1.2.0");
    expectNothingOutsideThePacksFolder ("ok");
}

TEST_F (UpdaterFixture, EndingsBeforeTheDownloadLeaveNothingNew)
{
    serve ("b.zip", bundleOf ("2.0.0"));
    serve ("notjson/packs/manifest.json", "this is not json");
    serve ("nopacks/packs/manifest.json", R"({"packs":{"id":"core"}})");
    manifest ("nocore", R"({"id":"skin","version":"1","bundleUrl":"x"})");
    manifest ("casing", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.setProperty ("id", "Core"); }));
    manifest ("noversion", entry ("", "/b.zip"));
    manifest ("nourl", R"({"id":"core","version":"1.0.0"})");
    manifest ("notobject", R"("core", 5)");
    // A megabyte of '[' overflows the stack of the framework's parser.
    serve ("deep/packs/manifest.json", juce::String::repeatedString ("[", 1000000));
    serve ("deepinside/packs/manifest.json", R"({"packs":[)" + juce::String::repeatedString ("[", 100) + "]}");
    // Endless, or announcing a petabyte: refused before the memory goes.
    serve ("endless/packs/manifest.json.endless", juce::String::repeatedString ("[1,", 1000));
    serve ("huge/packs/manifest.json.huge", R"({"packs":[]})");
    serve ("redirectout/packs/manifest.json.redirect", "http://example.com/packs/manifest.json");
    serve ("redirectloop/packs/manifest.json.redirect", server->url ("/redirectloop/packs/manifest.json.redirect"));

    struct Case
    {
        const char* name;
        const char* path;
        const char* message;
    };
    const Case cases[] {
        { "missing", "manifest.json", "manifest: no packs array" },
        { "notjson", "manifest.json", "manifest: no packs array" },
        { "nopacks", "manifest.json", "manifest: no packs array" },
        { "nocore", "manifest.json", "manifest: no core bundle" },
        { "casing", "manifest.json", "manifest: no core bundle" },
        { "noversion", "manifest.json", "manifest: no core bundle" },
        { "nourl", "manifest.json", "manifest: no core bundle" },
        { "notobject", "manifest.json", "manifest: no core bundle" },
        { "deep", "manifest.json", "manifest: nested too deep" },
        { "deepinside", "manifest.json", "manifest: nested too deep" },
        { "endless", "manifest.json.endless", "manifest: too large" },
        { "huge", "manifest.json.huge", "manifest: too large" },
        { "redirectout", "manifest.json.redirect", "manifest: redirect refused" },
        { "redirectloop", "manifest.json.redirect", "manifest: redirect refused" },
    };

    for (const auto& c : cases)
    {
        packs.deleteRecursively();
        settings.manifestEndpoint = juce::URL (server->url ("/" + juce::String (c.name) + "/packs/" + c.path));
        runCoreUpdate (settings);
        EXPECT_EQ (logMessages (packs).joinIntoString ("|"), juce::String ("update check start|") + c.message) << c.name;
        EXPECT_EQ (packs.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1) << c.name << ": only the log";
    }

    packs.deleteRecursively();
    settings.manifestEndpoint = juce::URL ("http://127.0.0.1:9/packs/manifest.json");
    runCoreUpdate (settings);
    EXPECT_EQ (logMessages (packs), (juce::StringArray { "update check start", "manifest: no stream" }));
}

TEST_F (UpdaterFixture, VersionRulesDecideWhetherToDownload)
{
    for (const auto* version : { "1.2.0", "2.9.9", "1.10.0", "0.0.1", "3.0.0" })
        serve (juce::String ("b-") + version + ".zip", bundleOf (version));

    record ("1.2");
    manifest ("same", entry ("1.2.0", "/b-1.2.0.zip"));
    EXPECT_EQ (run ("same").joinIntoString ("|"), "update check start|manifest offers 1.2.0|already at 1.2");

    // The recorded folder's absence does not matter.
    record ("3.0.0");
    manifest ("older", entry ("2.9.9", "/b-2.9.9.zip"));
    EXPECT_EQ (run ("older")[2], "already at 3.0.0");

    record ("1.9.9");
    manifest ("newer", entry ("1.10.0", "/b-1.10.0.zip"));
    EXPECT_EQ (run ("newer").joinIntoString ("|"),
               "update check start|manifest offers 1.10.0|downloaded " + juce::String (site.getChildFile ("b-1.10.0.zip").getSize())
                   + " bytes|staged 1.10.0 - applies on next open");

    for (const auto* brokenRecord : { "{broken", R"({"id":"core","version":""})" })
    {
        packs.deleteRecursively();
        packs.createDirectory();
        packs.getChildFile ("state.json").replaceWithText (brokenRecord);
        manifest ("fresh", entry ("0.0.1", "/b-0.0.1.zip"));
        EXPECT_EQ (run ("fresh").strings.getLast(), "staged 0.0.1 - applies on next open") << brokenRecord << ": treated as nothing installed";
    }

    // Nothing at or below the shipped copy's version is downloaded.
    packs.deleteRecursively();
    settings.shippedVersion = "3.0.0";
    manifest ("shipped", entry ("3.0.0", "/b-3.0.0.zip"));
    EXPECT_EQ (run ("shipped")[2], "already at 3.0.0");
    settings.shippedVersion = "2.0.0";
    EXPECT_EQ (run ("shipped").strings.getLast(), "staged 3.0.0 - applies on next open");

    // A version whose page failed to start is never downloaded again, however newer.
    record ("1.0.0", 0, { "3.0.0" });
    EXPECT_EQ (run ("shipped")[2], "manifest: 3.0.0 failed to start before");
    EXPECT_EQ (folderNames (packs), juce::StringArray());
}

TEST_F (UpdaterFixture, TheLastCoreEntryWins)
{
    serve ("two.zip", bundleOf ("1.1.0", "second"));
    manifest ("two", entry ("1.0.0", "/missing.zip") + "," + R"({"id":"skin"})" + "," + entry ("1.1.0", "/two.zip"));
    EXPECT_EQ (run ("two")[1], "manifest offers 1.1.0");
    EXPECT_TRUE (packs.getChildFile ("core-1.1.0/index.html").loadFileAsString().contains ("second"));
}

TEST_F (UpdaterFixture, OnlyReleasesSignedByATrustedKeyInstall)
{
    serve ("b.zip", bundleOf ("2.0.0"));
    const ReleaseKey otherKey;
    const auto staged = juce::String ("staged 2.0.0 - applies on next open");
    const auto refused = juce::String ("manifest: bad signature");
    const auto badSize = juce::String ("manifest: bad size");
    const auto badDigest = juce::String ("manifest: bad digest");
    const auto badTime = juce::String ("manifest: bad release time");

    struct Case
    {
        const char* name;
        juce::String entryJson;
        juce::StringArray trusted;
        juce::String last;
    };
    const Case cases[] {
        { "good", entry ("2.0.0", "/b.zip"), { key.publicKey }, staged },
        { "upperdigest", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.setProperty ("sha256", e.getProperty ("sha256").toString().toUpperCase()); }), { key.publicKey }, staged },
        { "nosignature", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.removeProperty ("signature"); }), { key.publicKey }, refused },
        { "nodigest", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.removeProperty ("sha256"); }), { key.publicKey }, badDigest },
        { "nosize", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.removeProperty ("size"); }), { key.publicKey }, badSize },
        { "notime", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.removeProperty ("releasedAt"); }), { key.publicKey }, badTime },
        { "tamperedtime", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.setProperty ("releasedAt", 2000); }), { key.publicKey }, refused },
        { "tampereddigest", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.setProperty ("sha256", juce::String::repeatedString ("ab", 32)); }), { key.publicKey }, refused },
        { "garbage", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.setProperty ("signature", "not base64!"); }), { key.publicKey }, refused },
        { "wrongkey", entry ("2.0.0", "/b.zip", 1000, {}, &otherKey), { key.publicKey }, refused },
        { "nokey", entry ("2.0.0", "/b.zip"), {}, "manifest: this build trusts no release key" },
        { "smallsize", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.setProperty ("size", 1023); }), { key.publicKey }, badSize },
        { "textsize", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.setProperty ("size", "4096"); }), { key.publicKey }, badSize },
        { "nothexdigest", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.setProperty ("sha256", juce::String::repeatedString ("zz", 32)); }), { key.publicKey }, badDigest },
        { "negativetime", entry ("2.0.0", "/b.zip", 1000, [] (auto& e) { e.setProperty ("releasedAt", -5); }), { key.publicKey }, badTime },
        // While a key is rotated the plug-in trusts both, so releases signed by either install.
        { "rotatedold", entry ("2.0.0", "/b.zip"), { otherKey.publicKey, key.publicKey }, staged },
        { "rotatednew", entry ("2.0.0", "/b.zip", 1000, {}, &otherKey), { key.publicKey, otherKey.publicKey }, staged },
    };

    for (const auto& c : cases)
    {
        packs.deleteRecursively();
        settings.trustedKeys = c.trusted;
        manifest (c.name, c.entryJson);
        EXPECT_EQ (run (c.name).strings.getLast(), c.last) << c.name;
        EXPECT_EQ (folderNames (packs).size(), c.last == staged ? 1 : 0) << c.name;
    }
}

TEST_F (UpdaterFixture, OldReleasesAndBundlesThatDoNotMatchTheirReleaseAreRefused)
{
    serve ("b.zip", bundleOf ("2.0.0", "the signed release"));
    serve ("other.zip", bundleOf ("1.5.0"));
    const auto signedEntry = entry ("2.0.0", "/b.zip", 5000);

    // A release older than the last accepted one is refused even when its version is newer.
    record ("1.0.0", 6000);
    manifest ("old", signedEntry);
    EXPECT_EQ (run ("old").strings.getLast(), "manifest: release older than accepted");
    record ("1.0.0", 5000);
    EXPECT_EQ (run ("old").strings.getLast(), "staged 2.0.0 - applies on next open");
    EXPECT_EQ (packsrecord::read (packs).releasedAt, 5000);

    // The bundle carries its own version: a signed manifest cannot install another release's
    // bundle under its own.
    packs.deleteRecursively();
    manifest ("rebadged", entry ("2.0.0", "/other.zip"));
    EXPECT_EQ (run ("rebadged").strings.getLast(), "bundle: version mismatch 1.5.0");
    EXPECT_EQ (folderNames (packs), juce::StringArray());

    // The server swaps the signed bundle for another one: same size, or not.
    auto swapped = bundleOf ("2.0.0", "evil");
    const auto signedSize = (size_t) site.getChildFile ("b.zip").getSize();
    serve ("b.zip", bundleOf ("2.0.0"));
    packs.deleteRecursively();
    EXPECT_TRUE (run ("old").strings.getLast().startsWith ("bundle: size mismatch")) << "a shorter body";
    swapped.setSize (signedSize + 5000, true);
    serve ("b.zip", swapped);
    packs.deleteRecursively();
    EXPECT_EQ (run ("old").strings.getLast(), "bundle: too large");
    swapped.setSize (signedSize, true);
    serve ("b.zip", swapped);
    packs.deleteRecursively();
    EXPECT_EQ (run ("old").strings.getLast(), "sha256 mismatch: " + sha256Of (swapped));
    EXPECT_EQ (folderNames (packs), juce::StringArray());
}

TEST_F (UpdaterFixture, HostileBundleDownloadsEndWithALogLine)
{
    const auto bundle = bundleOf ("2.0.0");
    for (const auto* suffix : { "", ".trickle", ".endless", ".huge" })
        serve (juce::String ("b.zip") + suffix, bundle);
    const auto signedEntry = [this] (const juce::String& url) {
        return entry ("2.0.0", "/b.zip", 1000, [url] (auto& e) { e.setProperty ("bundleUrl", url); });
    };
    serve ("toplain.redirect", "http://example.com/b.zip");
    serve ("tofile.redirect", "file:///etc/passwd");
    serve ("loop.redirect", "/loop.redirect");
    serve ("local.redirect", "/b.zip");
    settings.bundleLimits.deadline = juce::RelativeTime::seconds (2);

    struct Case
    {
        const char* name;
        juce::String url;
        juce::String last;
    };
    const Case cases[] {
        { "trickle", server->url ("/b.zip.trickle"), "bundle: too slow" },
        { "endless", server->url ("/b.zip.endless"), "bundle: too large" },
        { "huge", server->url ("/b.zip.huge"), "bundle: too large" },
        { "toplain", server->url ("/toplain.redirect"), "bundle: redirect refused" },
        { "tofile", server->url ("/tofile.redirect"), "bundle: redirect refused" },
        { "loop", server->url ("/loop.redirect"), "bundle: redirect refused" },
        { "local", server->url ("/local.redirect"), "staged 2.0.0 - applies on next open" },
        { "plainhttp", "http://example.com/b.zip", "bundle: not https" },
        { "userinfo", "http://127.0.0.1@example.com/b.zip", "bundle: not https" },
        { "missing", server->url ("/nothing-here.zip"), "bundle: too small" },
    };

    for (const auto& c : cases)
    {
        packs.deleteRecursively();
        manifest (c.name, signedEntry (c.url));
        EXPECT_TRUE (run (c.name).strings.getLast().startsWith (c.last)) << c.name << ": " << logMessages (packs).joinIntoString ("|");
        EXPECT_FALSE (packs.getChildFile ("state.json").exists() && c.last.startsWith ("bundle")) << c.name;
    }
}

TEST_F (UpdaterFixture, UnsafeOrBrokenBundlesEndWithUnzipFailedAndLeaveNothing)
{
    const juce::File fixtures (VEXILUNE_FIXTURES);
    const auto fixture = [&fixtures] (const char* name) {
        juce::MemoryBlock data;
        fixtures.getChildFile (name).loadFileAsData (data);
        return data;
    };
    const auto stamp = juce::String (R"({"version":"1.0.0"})");
    settings.unzipLimits = { 50, 1 << 20 };

    struct Case
    {
        const char* name;
        juce::MemoryBlock zip;
    };
    const Case cases[] {
        { "nested", zipOf ({ { "site/index.html", padding() }, { "build-stamp.json", stamp } }) },
        { "dotdot", zipOf ({ { "index.html", padding() }, { "../escaped.html", "x" } }) },
        { "innerdotdot", zipOf ({ { "index.html", padding() }, { "a/../../escaped.html", "x" } }) },
        { "absolute", zipOf ({ { "index.html", padding() }, { "/tmp/vexilune-escaped.html", "x" } }) },
        { "notzip", [] { juce::MemoryBlock b; b.setSize (4000, true); return b; }() },
        { "twice", zipOf ({ { "index.html", padding() }, { "build-stamp.json", stamp }, { "index.html", "<script>evil()</script>" } }) },
        { "twicebycase", zipOf ({ { "index.html", padding() }, { "build-stamp.json", stamp }, { "INDEX.HTML", "x" } }) },
        { "twicebypath", zipOf ({ { "index.html", padding() }, { "build-stamp.json", stamp }, { "a/../index.html", "x" } }) },
        { "bomb", zipOf ({ { "index.html", padding() }, { "build-stamp.json", stamp }, { "zeros.bin", juce::String::repeatedString ("0", 2 << 20) } }, 9) },
        { "manyentries", [&stamp] {
             std::vector<std::pair<juce::String, juce::String>> entries { { "index.html", padding() }, { "build-stamp.json", stamp } };
             for (int i = 0; i < 60; ++i)
                 entries.push_back ({ "f" + juce::String (i), "" });
             return zipOf (entries);
         }() },
        { "linkchain", fixture ("link-chain.zip") },
        { "linkout", fixture ("link-out.zip") },
        { "linktoplevel", fixture ("link-top-level-out.zip") },
        { "linkabsolute", fixture ("link-absolute.zip") },
        { "linkinside", fixture ("link-inside.zip") },
        { "linkhuge", fixture ("link-huge.zip") },
        { "linkhugestored", fixture ("link-huge-stored.zip") },
        { "fifo", fixture ("fifo-entry.zip") },
        { "sizemismatch", fixture ("size-mismatch.zip") },
        { "namenotutf8", fixture ("name-not-utf8.zip") },
    };

    for (const auto& c : cases)
    {
        packs.deleteRecursively();
        serve (juce::String (c.name) + ".zip", c.zip);
        manifest (c.name, entry ("1.0.0", "/" + juce::String (c.name) + ".zip"));
        EXPECT_EQ (run (c.name).strings.getLast(), "unzip failed") << c.name;
        EXPECT_TRUE (folderNames (packs).isEmpty()) << c.name << ": " << folderNames (packs).joinIntoString (",");
        EXPECT_FALSE (packs.getChildFile ("state.json").exists()) << c.name;
        expectNothingOutsideThePacksFolder (c.name);
    }
    EXPECT_FALSE (juce::File ("/tmp/vexilune-escaped.html").exists());
}

TEST_F (UpdaterFixture, AttemptsNeverRemoveAnotherAttemptsWork)
{
    // While another process's attempt holds the packs folder, this one ends without touching it.
    packs.createDirectory();
    const auto othersStaging = packs.getChildFile ("core-2.0.0.tmp-1");
    othersStaging.getChildFile ("index.html").create();
    serve ("b.zip.slow", bundleOf ("2.0.0"));
    serve ("b.zip", bundleOf ("2.0.0"));
    manifest ("slow", entry ("2.0.0", "/b.zip", 1000, [this] (auto& e) { e.setProperty ("bundleUrl", server->url ("/b.zip.slow")); }));
    {
        const PacksLock otherAttempt (packs.getChildFile ("update.lock"), 0);
        ASSERT_TRUE (otherAttempt.isLocked());
        EXPECT_EQ (run ("slow").strings.getLast(), "update: another attempt is running");
        EXPECT_TRUE (othersStaging.getChildFile ("index.html").existsAsFile());
    }

    // Two attempts at once, as from two plug-in modules in one host: one installs, the other
    // leaves it alone.
    packs.deleteRecursively();
    std::thread first ([this] { runCoreUpdate (settings); });
    juce::Thread::sleep (300);
    std::thread second ([this] { runCoreUpdate (settings); });
    first.join();
    second.join();

    const auto messages = logMessages (packs);
    EXPECT_TRUE (messages.contains ("update: another attempt is running")) << messages.joinIntoString ("|");
    EXPECT_TRUE (messages.contains ("staged 2.0.0 - applies on next open")) << messages.joinIntoString ("|");
    EXPECT_EQ (folderNames (packs), juce::StringArray { "core-2.0.0" });
    EXPECT_TRUE (packs.getChildFile ("core-2.0.0/build-stamp.json").existsAsFile());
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

TEST (ContentUrls, RedirectsNeverLeaveHttps)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] {
        { "https://a.example/m.json", "https://cdn.example/m.json", true },
        { "https://a.example/m.json", "http://cdn.example/m.json", false },
        { "https://a.example/m.json", "http://127.0.0.1/m.json", false },
        { "http://127.0.0.1/m.json", "https://cdn.example/m.json", true },
        { "http://127.0.0.1/m.json", "http://localhost:9/m.json", true },
        { "http://127.0.0.1/m.json", "http://cdn.example/m.json", false },
        { "https://a.example/m.json", "ftp://a.example/m.json", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isAllowedRedirect (juce::URL (c.from), juce::URL (c.to)), c.allowed) << c.from << " -> " << c.to;
}
