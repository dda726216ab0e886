// resolveRequestFile gives nothing or a file whose real location lies inside the root's.
#include "FuzzSupport.h"

#include "web/ResourceProvider.h"

#include <filesystem>
#include <unistd.h>

namespace
{
// A small content root: files, a subfolder and links that point inside and outside it, with a
// secret file beside the root that no request may reach.
struct ContentRoot
{
    juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vexilune-fuzz-root", "", false);
    juce::File root = base.getChildFile ("web");

    ContentRoot()
    {
        root.getChildFile ("js").createDirectory();
        root.getChildFile ("index.html").replaceWithText ("<html></html>");
        root.getChildFile ("js/app.mjs").replaceWithText ("export {}");
        root.getChildFile ("style.css").replaceWithText ("body {}");
        base.getChildFile ("secret.txt").replaceWithText ("secret");
        base.getChildFile ("web-sibling").createDirectory();
        base.getChildFile ("web-sibling/leak.txt").replaceWithText ("leak");
        root.getChildFile ("inside-link.html").createSymbolicLink (root.getChildFile ("index.html"), true);
        root.getChildFile ("js/up-link").createSymbolicLink (root, true);
        root.getChildFile ("outside-link.txt").createSymbolicLink (base.getChildFile ("secret.txt"), true);
        root.getChildFile ("outside-folder").createSymbolicLink (base.getChildFile ("web-sibling"), true);
        const auto relative = root.getChildFile ("relative-out").getFullPathName().toStdString();
        [[maybe_unused]] const auto ignored = symlink ("../secret.txt", relative.c_str());
    }

    ~ContentRoot() { base.deleteRecursively(); }
};

std::filesystem::path real (const juce::File& file)
{
    return std::filesystem::canonical (std::filesystem::u8path (file.getFullPathName().toStdString()));
}
}

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size)
{
    static const ContentRoot content;
    static const auto realRoot = real (content.root).string() + "/";

    const auto text = textOf (data, size);
    if (! text)
        return 0;

    const auto& request = *text;
    const auto file = resolveRequestFile (content.root, request);

    if (file != juce::File())
    {
        const auto realFile = real (file).string();
        FUZZ_EXPECT (realFile.rfind (realRoot, 0) == 0, "\"%s\" resolved to %s outside %s", request.toRawUTF8(), realFile.c_str(), realRoot.c_str());
        FUZZ_EXPECT (file.existsAsFile(), "\"%s\" resolved to a missing file", request.toRawUTF8());
    }
    return 0;
}
