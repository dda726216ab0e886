#include "content/SafeUnzip.h"

#include "content/WellFormedUtf8.h"

bool staysInside (const juce::String& relativePath)
{
    const auto path = relativePath.replaceCharacter ('\\', '/');

    if (path.startsWithChar ('/') || path.startsWithChar ('~') || path.containsChar (':'))
        return false;

    int depth = 0;
    for (const auto& part : juce::StringArray::fromTokens (path, "/", ""))
    {
        if (part == "..")
        {
            if (--depth < 0)
                return false;
        }
        else if (part.isNotEmpty() && part != ".")
        {
            ++depth;
        }
    }

    return true;
}

juce::Result unzipInside (const juce::MemoryBlock& zipData, const juce::File& folder)
{
    constexpr juce::int64 maximumLinkLength = 4096;

    juce::ZipFile zip (new juce::MemoryInputStream (zipData, false), true);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);

        // The zip reader keeps a name's bytes as they are; with malformed UTF-8 the framework's
        // path functions can recurse without end.
        if (! isWellFormedUtf8 (entry->filename))
            return juce::Result::fail ("entry name not UTF-8");

        const auto name = entry->filename.replaceCharacter ('\\', '/');

        if (! staysInside (name))
            return juce::Result::fail ("entry outside the folder: " + name);

        if (entry->isSymbolicLink)
        {
            // A link's text is a path. Reading it reserves the length its stream claims (for a
            // stored entry, the compressed size), so a claim of gigabytes is refused first.
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            if (in == nullptr || entry->uncompressedSize > maximumLinkLength || in->getTotalLength() > maximumLinkLength)
                return juce::Result::fail ("link too long: " + name);

            const auto target = in->readEntireStreamAsString();
            const auto linkFolder = name.substring (0, name.lastIndexOfChar ('/') + 1); // '' at the top

            if (target.isEmpty() || target.startsWithChar ('/') || ! staysInside (linkFolder + target))
                return juce::Result::fail ("link leading outside the folder: " + name);
        }
    }

    return zip.uncompressTo (folder, true);
}
