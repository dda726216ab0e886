#include "PageContract.h"
#include "support/TempFolder.h"
#include "util/BoundedJson.h"
#include "web/SceneRequests.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace
{
fs::path pathOf (const juce::File& file)
{
    return fs::u8path (file.getFullPathName().toStdString());
}

juce::String bodyOf (const juce::WebBrowserComponent::Resource& resource)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (resource.data.data()), (int) resource.data.size());
}

juce::String url (const juce::String& rest)
{
    return pagecontract::scenesOnDisk + rest;
}

// A user folder with a scene, its vertex shader, a picture it imports and things it does not
// own, beside a file the page must never reach; indexed once.
struct ServedScenes
{
    TempFolder temp;
    juce::File root = temp.root.getChildFile ("Scenes");
    SceneWatcher::Published published;

    ServedScenes()
    {
        temp.write ("Scenes/Tunnels/Bass Tunnel.fs", "/*{\"IMPORTED\":{\"n\":{\"PATH\":\"noise.png\"}}}*/ tunnel");
        temp.write ("Scenes/Tunnels/Bass Tunnel.vs", "vertex");
        temp.write ("Scenes/Tunnels/noise.png", "png");
        temp.write ("Scenes/Tunnels/notes.txt", "notes");
        temp.write ("Scenes/Reach.fs", "/*{\"IMPORTED\":{\"s\":{\"PATH\":\"../secret.png\"}}}*/ reach");
        temp.write (juce::String::fromUTF8 ("Scenes/\xc3\x9c"
                                            "ber 100%.fs"),
                    "/*{}*/ unicode");
        temp.write ("Scenes/Plain.fs", "/*{}*/ plain");
        temp.write ("secret.png", "secret");
        temp.write ("index.html", "page");
        fs::create_symlink ("/etc/passwd", pathOf (root.getChildFile ("passwd.fs")));

        scenescan::Limits limits;
        limits.settleMs = 0;
        const auto index = scenescan::scan ({ { "user", root } }, limits, {});
        published = { 7, sceneindex::withVersion (sceneindex::toJson (index), 7).toStdString(), index.served };
    }
};
}

TEST (SceneRequests, ServesTheIndexAndTheScenesOwnFiles)
{
    ServedScenes scenes;
    struct Case
    {
        juce::String path;
        const char* body;
        const char* type;
    };
    const Case cases[] {
        { url ("user/Tunnels/Bass%20Tunnel.fs"), "tunnel", "text/plain" },
        { url ("user/Tunnels/Bass Tunnel.fs"), "tunnel", "text/plain" },
        { url ("user/Tunnels/Bass%20Tunnel.vs?v=2"), "vertex", "text/plain" },
        { url ("user/Tunnels/noise.png"), "png", "image/png" },
        { url ("user/%C3%9Cber%20100%25.fs"), "unicode", "text/plain" },
        { url ("user/Reach.fs"), "reach", "text/plain" },
    };

    for (const auto& c : cases)
    {
        const auto resource = scenerequests::serve (scenes.published, c.path);
        ASSERT_TRUE (resource.has_value()) << c.path;
        EXPECT_EQ (bodyOf (*resource).fromFirstOccurrenceOf ("*/ ", false, false).isEmpty() ? bodyOf (*resource) : bodyOf (*resource).fromFirstOccurrenceOf ("*/ ", false, false), c.body) << c.path;
        EXPECT_EQ (resource->mimeType, c.type) << c.path;
    }

    for (const auto* path : { "index.json", "index.json?version=6" })
    {
        const auto index = scenerequests::serve (scenes.published, url (path));
        ASSERT_TRUE (index.has_value()) << path;
        EXPECT_EQ (index->mimeType, "application/json");
        EXPECT_EQ ((int) boundedjson::parse (bodyOf (*index)).getProperty ("version", {}), 7);
    }

    const auto version = scenerequests::serve (scenes.published, url ("version.json?t=1"));
    ASSERT_TRUE (version.has_value());
    EXPECT_EQ (bodyOf (*version), R"({"version":7})");
    EXPECT_EQ (version->mimeType, "application/json");
}

TEST (SceneRequests, NothingElseOfTheDiskIsReachableHoweverTheUrlIsSpelled)
{
    ServedScenes scenes;
    const juce::String bad[] {
        url (""),
        url ("/"),
        url ("index.json/"),
        url ("INDEX.JSON"),
        url ("version.json/"),
        url ("user/version.json"),
        url ("user"),
        url ("user/"),
        url ("user/Tunnels"),
        url ("user/Tunnels/notes.txt"),
        url ("user/Tunnels/Bass%20Tunnel.fs/"),
        url ("user/tunnels/Bass%20Tunnel.fs"),
        url ("USER/Plain.fs"),
        url ("other/Plain.fs"),
        url ("user//Plain.fs"),
        url ("user/./Plain.fs"),
        url ("user/Tunnels/../Plain.fs"),
        url ("user/Tunnels/%2e%2e/Plain.fs"),
        url ("user/../secret.png"),
        url ("user/%2e%2e/secret.png"),
        url ("user/%2E%2E%2Fsecret.png"),
        url ("user/Tunnels/%2e%2e/%2e%2e/secret.png"),
        url ("user/secret.png"),
        url ("user/Reach.fs/../../secret.png"),
        url ("../index.html"),
        url ("%2e%2e/index.html"),
        url ("/etc/passwd"),
        url ("%2Fetc%2Fpasswd"),
        url ("user/passwd.fs"),
        url ("user/../../../../../../etc/passwd"),
        url ("user\\Plain.fs"),
        url ("user%5CPlain.fs"),
        url ("user/Tunnels%5C..%5C..%5Csecret.png"),
        url ("user/Plain.fs%00.png"),
        url ("user/Plain.fs%00"),
        url ("user/Plain.fs%0a"),
        url ("user/%"),
        url ("user/Plain.f%"),
        url ("user/Plain.fs%2"),
        url ("user/%zzPlain.fs"),
        url ("user/%C3.fs"),
        url ("user/%FF%FE.fs"),
        url ("user/%C0%AE%C0%AE/secret.png"),
        juce::String (juce::CharPointer_UTF8 ("/scenes-on-disk/user/\xff\xfe.fs")),
        url ("user/" + juce::String::repeatedString ("a/", 3000) + "Plain.fs"),
        url ("user/" + juce::String::repeatedString ("%2e%2e/", 700) + "etc/passwd"),
        "/index.html",
        "/scenes-on-disk-evil/user/Plain.fs",
    };

    for (const auto& path : bad)
        EXPECT_FALSE (scenerequests::serve (scenes.published, path).has_value()) << path.substring (0, 120);
}

TEST (SceneRequests, AFileReplacedByALinkOrGrownPastItsLimitAfterTheScanIsNotServed)
{
    ServedScenes scenes;
    ASSERT_TRUE (scenerequests::serve (scenes.published, url ("user/Plain.fs")).has_value());
    ASSERT_TRUE (scenerequests::serve (scenes.published, url ("user/Tunnels/Bass%20Tunnel.vs")).has_value());

    const auto plain = pathOf (scenes.root.getChildFile ("Plain.fs"));
    fs::remove (plain);
    fs::create_symlink (pathOf (scenes.temp.root.getChildFile ("secret.png")), plain);
    std::ofstream (pathOf (scenes.root.getChildFile ("Tunnels/Bass Tunnel.vs")), std::ios::app) << std::string ((1 << 20) + 1, 'x');

    EXPECT_FALSE (scenerequests::serve (scenes.published, url ("user/Plain.fs")).has_value());
    EXPECT_FALSE (scenerequests::serve (scenes.published, url ("user/Tunnels/Bass%20Tunnel.vs")).has_value());
}
