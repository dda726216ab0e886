#include "support/TempFolder.h"
#include "web/ResourceProvider.h"

#include <gtest/gtest.h>

namespace
{
juce::String bodyOf (const juce::WebBrowserComponent::Resource& resource)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (resource.data.data()), (int) resource.data.size());
}

struct ServedFolder
{
    TempFolder temp;
    juce::File root = temp.root.getChildFile ("web");

    ServedFolder()
    {
        temp.write ("web/index.html", "index");
        temp.write ("web/js/app.mjs", "module");
        temp.write ("web/img/logo.PNG", "png");
        temp.write ("web/fonts/a.woff2", "w2");
        temp.write ("web/fonts/a.woff", "w1");
        temp.write ("web/assets/inner.css", "css");
        temp.write ("web/scenes/Bass Tunnel.fs", "tunnel");
        temp.write (juce::String::fromUTF8 ("web/scenes/\xc3\x89t\xc3\xa9.fs"), "summer");
        temp.root.getChildFile ("web/empty.json").create();
        temp.write ("secret.txt", "secret");
        temp.write ("web-evil/x.html", "sibling");
    }
};
}

TEST (ResourceProvider, ServesFilesBelowTheRootWithTheirTypes)
{
    ServedFolder folder;
    struct Case
    {
        const char* path;
        const char* body;
        const char* type;
    };
    const Case cases[] {
        { "/", "index", "text/html" },
        { "", "index", "text/html" },
        { "/?v=12", "index", "text/html" },
        { "//js/app.mjs", "module", "text/javascript" },
        { "/js/app.mjs?cache=no?x", "module", "text/javascript" },
        { "/img/logo.PNG", "png", "application/octet-stream" },
        { "/fonts/a.woff2", "w2", "font/woff2" },
        { "/fonts/a.woff", "w1", "font/woff" },
        { "/assets/../index.html", "index", "text/html" },
        { "/empty.json", "", "application/json" },
        // the page's addresses spell names with escapes
        { "/scenes/Bass%20Tunnel.fs", "tunnel", "text/plain" },
        { "/scenes/Bass Tunnel.fs", "tunnel", "text/plain" },
        { "/scenes/%C3%89t%c3%a9.fs?v=1", "summer", "text/plain" },
    };

    for (const auto& c : cases)
    {
        const auto resource = loadResource (folder.root, c.path);
        ASSERT_TRUE (resource.has_value()) << c.path;
        EXPECT_EQ (bodyOf (*resource), c.body) << c.path;
        EXPECT_EQ (resource->mimeType, c.type) << c.path;
    }
}

TEST (ResourceProvider, AnswersNothingForMissingFilesFoldersAndAnEmptyRoot)
{
    ServedFolder folder;
    for (const auto* path : { "/assets/", "/assets", "/missing.js", "/js/" })
        EXPECT_FALSE (loadResource (folder.root, path).has_value()) << path;

    EXPECT_FALSE (loadResource (juce::File(), "/").has_value());

    // Malformed UTF-8 (an overlong "/" before a real file's name, an overlong letter, a stray
    // continuation byte) names nothing.
    ASSERT_TRUE (folder.root.getChildFile ("index.html").existsAsFile());
    for (const auto* bytes : { "/\xc0\xafindex.html", "/\xe0\x9e\x91/index.html", "/index.html\x80" })
        EXPECT_FALSE (loadResource (folder.root, juce::String (juce::CharPointer_UTF8 (bytes))).has_value()) << bytes;
}

TEST (ResourceProvider, NothingOutsideTheRootIsServedHoweverThePathIsSpelled)
{
    ServedFolder folder;
    const auto secret = folder.temp.root.getChildFile ("secret.txt").getFullPathName();

    // Links that lead out of the root: to a file, and through a folder.
    ASSERT_TRUE (folder.temp.root.getChildFile ("secret.txt").createSymbolicLink (folder.root.getChildFile ("link.txt"), true));
    ASSERT_TRUE (folder.temp.root.createSymbolicLink (folder.root.getChildFile ("up"), true));

    const juce::String paths[] {
        "/../secret.txt",
        "/..//secret.txt",
        "/js/../../secret.txt",
        "/js/../../../../../../etc/passwd",
        "/./../secret.txt",
        "/%2e%2e/secret.txt",
        "/..%2fsecret.txt",
        "/..%2F..%2Fsecret.txt",
        "/js/..%5c..%5csecret.txt",
        "/index.html%00.js",
        "/scenes/Bass%2",
        "/scenes/Bass%zzTunnel.fs",
        "/scenes/%C3.fs",
        secret,
        "//" + secret,
        "/~/../../etc/passwd",
        "~/.bashrc",
        "/../web-evil/x.html",
        "/link.txt",
        "/up/secret.txt",
        "/js/..\\..\\secret.txt",
        "/C:/Windows/win.ini",
    };

    for (const auto& path : paths)
        EXPECT_FALSE (loadResource (folder.root, path).has_value()) << path;

    // A link that loops back inside the root still serves what lies inside.
    EXPECT_TRUE (loadResource (folder.root, "/up/web/index.html").has_value());
}

TEST (ResourceProvider, AFileChangedOnDiskIsServedChanged)
{
    ServedFolder folder;
    EXPECT_EQ (bodyOf (*loadResource (folder.root, "/js/app.mjs")), "module");
    folder.temp.write ("web/js/app.mjs", "changed");
    EXPECT_EQ (bodyOf (*loadResource (folder.root, "/js/app.mjs")), "changed");
}

TEST (MimeTypes, ExactCaseSensitiveExtensions)
{
    const std::pair<const char*, const char*> table[] {
        { ".html", "text/html" },
        { ".js", "text/javascript" },
        { ".mjs", "text/javascript" },
        { ".css", "text/css" },
        { ".json", "application/json" },
        { ".png", "image/png" },
        { ".svg", "image/svg+xml" },
        { ".ico", "image/x-icon" },
        { ".woff2", "font/woff2" },
        { ".woff", "font/woff" },
        { ".mp3", "audio/mpeg" },
        { ".wasm", "application/wasm" },
        { ".HTML", "application/octet-stream" },
        { "", "application/octet-stream" },
        { ".htm", "application/octet-stream" },
        { "html", "application/octet-stream" },
    };

    for (const auto& [extension, type] : table)
        EXPECT_EQ (mimeTypeForExtension (extension), type) << extension;
}
