#include "content/SafeUnzip.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "support/ZipOf.h"

#include <gtest/gtest.h>

TEST (SafeUnzip, PathsThatStayInside)
{
    const std::pair<const char*, bool> cases[] {
        { "index.html", true },
        { "a/b/../c.js", true },
        { "./a", true },
        { "a//b", true },
        { "../a", false },
        { "a/../../b", false },
        { "/etc/passwd", false },
        { "\\x", false },
        { "C:/x", false },
        { "~/x", false },
        { "a\\..\\..\\b", false },
    };
    for (const auto& [path, inside] : cases)
        EXPECT_EQ (staysInside (path), inside) << path;

    EXPECT_EQ (normalisedEntryPath ("a/./b//../c.js"), "a/c.js");
    EXPECT_EQ (normalisedEntryPath ("./"), "");
}

TEST (SafeUnzip, UnpacksOnlyIntoAFreshFolderAndFailsOnWriteErrors)
{
    TempFolder temp;
    const auto zip = zipOf ({ { "index.html", "<!doctype html>" }, { "assets/", "" }, { "assets/big.bin", juce::String::repeatedString ("z", 200000) } });

    const auto used = temp.root.getChildFile ("used");
    used.getChildFile ("old.txt").create();
    EXPECT_TRUE (unzipInside (zip, used).failed()) << "a folder with something in it";

    const auto fresh = temp.root.getChildFile ("fresh");
    fresh.createDirectory();
    ASSERT_TRUE (unzipInside (zip, fresh).wasOk());
    EXPECT_EQ (fresh.getChildFile ("assets/big.bin").getSize(), 200000);

    // A write that the file system refuses (here: past the process's file size limit, as on a
    // full disk) fails the unpacking instead of leaving a cut-off file behind as complete.
    const auto limited = temp.root.getChildFile ("limited");
    limited.createDirectory();
    const auto result = [&] {
        FileSizeLimit limit (65536);
        return unzipInside (zip, limited);
    }();
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("big.bin")) << result.getErrorMessage();
}
