#include "web/ResourceProvider.h"

#include "util/WellFormedUtf8.h"
#include "web/RequestPath.h"

#include <filesystem>

juce::String mimeTypeForExtension (const juce::String& extension)
{
    static const std::pair<const char*, const char*> table[] {
        { ".html", "text/html" },
        { ".js", "text/javascript" },
        { ".mjs", "text/javascript" },
        { ".css", "text/css" },
        { ".json", "application/json" },
        { ".png", "image/png" },
        { ".jpg", "image/jpeg" },
        { ".jpeg", "image/jpeg" },
        { ".gif", "image/gif" },
        { ".webp", "image/webp" },
        { ".bmp", "image/bmp" },
        { ".fs", "text/plain" },
        { ".vs", "text/plain" },
        { ".svg", "image/svg+xml" },
        { ".ico", "image/x-icon" },
        { ".woff2", "font/woff2" },
        { ".woff", "font/woff" },
        { ".mp3", "audio/mpeg" },
        { ".wasm", "application/wasm" },
    };

    for (const auto& [ext, type] : table)
        if (extension == ext)
            return type;

    return "application/octet-stream";
}

namespace
{
// The real location of an existing file or folder, with every link and dot step resolved.
std::optional<juce::File> realLocation (const juce::File& file)
{
    std::error_code error;
    const auto real = std::filesystem::canonical (std::filesystem::u8path (file.getFullPathName().toStdString()), error);

    if (error)
        return std::nullopt;

    return juce::File (juce::String (juce::CharPointer_UTF8 (real.u8string().c_str())));
}
}

juce::File resolveRequestFile (const juce::File& contentRoot, const juce::String& requestPath)
{
    // Malformed UTF-8 makes the framework's path functions misjudge lengths (and overrun buffers).
    if (contentRoot == juce::File() || ! isWellFormedUtf8 (requestPath))
        return {};

    // the page's addresses spell a space in a file name as %20
    const auto decoded = decodedRequestPath (requestPath.upToFirstOccurrenceOf ("?", false, false));

    if (! decoded)
        return {};

    auto relativePath = decoded->trimCharactersAtStart ("/");

    if (relativePath.isEmpty())
        relativePath = "index.html";

    const auto file = contentRoot.getChildFile (relativePath);

    if (! file.existsAsFile())
        return {};

    // getChildFile keeps inner ".." steps and follows absolute paths; only the real
    // locations tell whether the file lies inside the root.
    const auto realRoot = realLocation (contentRoot);
    const auto realFile = realLocation (file);

    if (! realRoot || ! realFile || ! realFile->isAChildOf (*realRoot))
        return {};

    return file;
}

std::optional<juce::WebBrowserComponent::Resource> loadResource (const juce::File& contentRoot,
                                                                 const juce::String& requestPath)
{
    const auto file = resolveRequestFile (contentRoot, requestPath);

    if (file == juce::File())
        return std::nullopt;

    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return std::nullopt;

    const auto* bytes = static_cast<const std::byte*> (block.getData());
    return juce::WebBrowserComponent::Resource { std::vector<std::byte> (bytes, bytes + block.getSize()),
                                                 mimeTypeForExtension (file.getFileExtension()) };
}
