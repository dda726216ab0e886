#include "content/ContentStore.h"
#include "content/PacksRecord.h"
#include "content/VersionRules.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST (Versions, CompareOverTheFirstThreeNumericComponents)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] {
        { "1.10.0", "1.9.9", 1 },
        { "2", "2.0", 0 },
        { "2.0", "2.0.0", 0 },
        { "1.2.3-beta", "1.2.3", 0 },
        { "1.2.3.7", "1.2.3", 0 },
        { "b7", "0.0.1", -1 },
        { "b7.5", "0.5", 0 },
        { "1.4.2", "1.4.2", 0 },
        { "1.4", "1.4.0", 0 },
        { "", "0.0.0", 0 },
        { "1..2", "1.0.2", 0 },
        { " 3", "3", 0 },
        { "-1", "0", -1 },
        { "2147483647", "-2147483647", 1 },
        { "1.9.9", "1.10.0", -1 },
    };

    for (const auto& c : cases)
    {
        const auto result = compareVersions (c.a, c.b);
        EXPECT_EQ ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

namespace
{
// A plug-in bundle with its module two levels below, and a packs folder beside it.
struct ContentFixture
{
    TempFolder temp;
    juce::File module = temp.root.getChildFile ("Vexilune.vst3/Contents/x86_64-linux/Vexilune.so");
    juce::File shipped = temp.root.getChildFile ("Vexilune.vst3/Contents/Resources/web");
    juce::File packs = temp.root.getChildFile ("packs");

    ContentFixture() { packs.createDirectory(); }

    void ship (const juce::String& stamp = {})
    {
        temp.write ("Vexilune.vst3/Contents/Resources/web/index.html", "<p>shipped</p>");
        if (stamp.isNotEmpty())
            temp.write ("Vexilune.vst3/Contents/Resources/web/build-stamp.json", stamp);
    }

    juce::File install (const juce::String& folder, const juce::String& record)
    {
        temp.write ("packs/" + folder + "/index.html", "<p>installed</p>");
        temp.write ("packs/state.json", record);
        return packs.getChildFile (folder);
    }

    juce::File resolve() const { return resolveContentRoot (module, packs); }
};

juce::String record (const juce::String& id, const juce::String& version)
{
    return R"({"id":")" + id + R"(","version":")" + version + R"(","installedAt":1})";
}
}

TEST (ContentRoot, OutcomeTable)
{
    {
        ContentFixture f;
        EXPECT_EQ (f.resolve(), juce::File()) << "nothing anywhere";
    }
    {
        ContentFixture f;
        f.ship (R"({"version":"1.0.0"})");
        EXPECT_EQ (f.resolve(), f.shipped) << "no state.json";
        f.temp.write ("packs/state.json", "[1,2]");
        EXPECT_EQ (f.resolve(), f.shipped) << "record not an object";
        f.temp.write ("packs/state.json", record ("core", "9.0.0"));
        EXPECT_EQ (f.resolve(), f.shipped) << "recorded folder without index.html";
    }
    {
        ContentFixture f;
        f.ship();
        const auto installed = f.install ("core-0.0.1", record ("core", "0.0.1"));
        EXPECT_EQ (f.resolve(), installed) << "a shipped copy without a version loses";
        f.temp.write ("Vexilune.vst3/Contents/Resources/web/build-stamp.json", "not json");
        EXPECT_EQ (f.resolve(), installed) << "unreadable stamp";
    }
    {
        ContentFixture f;
        f.ship (R"({"version":"1.9.0"})");
        const auto installed = f.install ("core-1.10.0", record ("core", "1.10.0"));
        EXPECT_EQ (f.resolve(), installed) << "newer installed copy";
    }
    for (const auto& [shippedVersion, installedVersion] : { std::pair { "1.4.2", "1.4.2" }, { "1.4.0", "1.4" }, { "2.0.0", "1.9.9" } })
    {
        ContentFixture f;
        f.ship (juce::String (R"({"version":")") + shippedVersion + "\"}");
        f.install (juce::String ("core-") + installedVersion, record ("core", installedVersion));
        EXPECT_EQ (f.resolve(), f.shipped) << installedVersion << " installed, " << shippedVersion << " shipped";
    }
    {
        ContentFixture f;
        const auto installed = f.install ("core-1.0.0", record ("core", "1.0.0"));
        EXPECT_EQ (f.resolve(), installed) << "no shipped copy";
    }
    {
        ContentFixture f;
        f.ship (R"({"version":2})");
        f.install ("core-2.0.0", record ("core", "2.0.0"));
        EXPECT_EQ (f.resolve(), f.shipped) << "a numeric stamp version reads as its text";
    }
    {
        ContentFixture f;
        f.ship (R"({"version":"1.0.0"})");
        const auto installed = f.install ("beta-3.0.0", record ("beta", "3.0.0"));
        EXPECT_EQ (f.resolve(), installed) << "the record's id names the folder";
    }
    {
        ContentFixture f;
        f.temp.root.getChildFile ("Vexilune.vst3/Contents/Resources/web/index.html").createDirectory();
        f.temp.write ("Vexilune.vst3/Contents/Resources/web/build-stamp.json", R"({"version":"99"})");
        const auto installed = f.install ("core-1.0.0", record ("core", "1.0.0"));
        EXPECT_EQ (f.resolve(), installed) << "a folder named index.html is no shipped copy";
    }
}

TEST (ContentRoot, RecordsThatWouldLeaveThePacksFolderNameNothing)
{
    const char* const badRecords[] {
        R"({"id":"core","version":""})",
        R"({"version":"1.0.0"})",
        R"({"id":"","version":"1.0.0"})",
        R"({"id":"core","version":"../../outside"})",
        R"({"id":"core","version":"1/../../outside"})",
        R"({"id":"..","version":"x"})",
        R"({"id":"core","version":"1.0\\..\\..\\outside"})",
        R"({"id":"/tmp/evil","version":"1"})",
    };

    for (const auto* badRecord : badRecords)
    {
        ContentFixture f;
        f.ship (R"({"version":"0.1.0"})");
        // Plant index.html files wherever the record could point.
        f.temp.write ("outside/index.html", "<p>outside</p>");
        f.temp.write ("packs/core-/index.html", "<p>empty version</p>");
        f.temp.write ("packs/state.json", badRecord);
        EXPECT_EQ (f.resolve(), f.shipped) << badRecord;
    }
}

TEST (ContentRoot, AVersionThatFailedToStartIsNeverServedAgain)
{
    ContentFixture f;
    f.ship (R"({"version":"1.0.0"})");
    const auto installed = f.install ("core-2.0.0", R"({"id":"core","version":"2.0.0","installedAt":1,"proven":false})");
    EXPECT_EQ (f.resolve(), installed);
    EXPECT_EQ (versionOnProbation (installed, f.packs), "2.0.0");
    EXPECT_EQ (versionOnProbation (f.shipped, f.packs), "");

    ASSERT_TRUE (packsrecord::markProven (f.packs, "2.0.0"));
    EXPECT_EQ (versionOnProbation (installed, f.packs), "");

    ASSERT_TRUE (packsrecord::markBad (f.packs, "2.0.0"));
    EXPECT_EQ (f.resolve(), f.shipped);
    const auto stored = packsrecord::read (f.packs);
    EXPECT_EQ (stored.version, "2.0.0") << "the rest of the record stays";
    EXPECT_EQ (stored.badVersions, juce::StringArray { "2.0.0" });

    // Records from before trials existed name copies that were shown long ago.
    f.temp.write ("packs/state.json", record ("core", "2.0.0").replace ("2.0.0", "2.0.1"));
    f.temp.write ("packs/core-2.0.1/index.html", "<p>older install</p>");
    EXPECT_EQ (versionOnProbation (f.packs.getChildFile ("core-2.0.1"), f.packs), "");
}

TEST (ContentRoot, RecordsAndStampsFromOutsideAreReadWithinLimits)
{
    ContentFixture f;
    f.ship (R"({"version":"1.0.0"})");
    // Deep enough to overflow the stack of the framework's parser, or merely too large.
    const juce::String hostile[] {
        juce::String::repeatedString ("[", 4 << 20),
        R"({"id":"core","version":"9.0.0","pad":")" + juce::String::repeatedString ("x", 100000) + R"("})",
    };
    for (const auto& text : hostile)
    {
        f.temp.write ("packs/state.json", text);
        f.temp.write ("packs/core-9.0.0/index.html", "<p>installed</p>");
        EXPECT_EQ (f.resolve(), f.shipped);
        EXPECT_EQ (packsrecord::read (f.packs).version, "");

        f.temp.write ("Vexilune.vst3/Contents/Resources/web/build-stamp.json", text);
        EXPECT_EQ (stampedVersion (f.shipped), "");
        f.ship (R"({"version":"1.0.0"})");
    }
}

TEST (ContentRoot, LV2AndStandaloneFindTheContentBesideTheirModule)
{
    TempFolder temp;
    temp.write ("Vexilune.lv2/Resources/web/index.html", "<p>lv2</p>");
    EXPECT_EQ (resolveContentRoot (temp.root.getChildFile ("Vexilune.lv2/Vexilune.so"), temp.root.getChildFile ("packs")),
               temp.root.getChildFile ("Vexilune.lv2/Resources/web"));
}

TEST (ContentRoot, PacksFolderLivesInTheUsersApplicationData)
{
    EXPECT_EQ (packsFolder(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vexilune/packs"));
}
