#include "content/SafeUnzip.h"

#include "util/WellFormedUtf8.h"

#include <filesystem>
#include <set>

namespace
{
enum class EntryKind
{
    file,
    folder,
    other
};

// Unix file types live in the top bits of the external attributes; archives made on other
// systems leave them zero.
EntryKind kindOf (const juce::ZipFile::ZipEntry& entry, const juce::String& name)
{
    const auto unixType = (entry.externalFileAttributes >> 28) & 0xfu;

    if (entry.isSymbolicLink)
        return EntryKind::other;

    if (name.endsWithChar ('/') || unixType == 0x4u)
        return EntryKind::folder;

    return unixType == 0u || unixType == 0x8u ? EntryKind::file : EntryKind::other;
}

// Copies exactly the declared number of bytes, within what is left of the total.
juce::Result writeEntry (juce::InputStream& in, juce::int64 declaredSize, const juce::File& target, juce::int64& bytesLeft)
{
    if (declaredSize < 0 || declaredSize > bytesLeft)
        return juce::Result::fail ("archive too large");

    juce::FileOutputStream out (target);
    if (out.failedToOpen())
        return juce::Result::fail ("cannot create " + target.getFileName());

    juce::HeapBlock<char> buffer (65536);
    juce::int64 written = 0;

    for (;;)
    {
        const auto bytesRead = in.read (buffer.get(), 65536);
        if (bytesRead <= 0)
            break;

        written += bytesRead;
        if (written > declaredSize)
            return juce::Result::fail ("entry longer than declared: " + target.getFileName());

        if (! out.write (buffer.get(), (size_t) bytesRead))
            return juce::Result::fail ("write failed: " + target.getFileName());
    }

    out.flush();
    if (out.getStatus().failed())
        return juce::Result::fail ("write failed: " + target.getFileName());

    if (written != declaredSize)
        return juce::Result::fail ("entry shorter than declared: " + target.getFileName());

    bytesLeft -= written;
    return juce::Result::ok();
}

// Nothing below the folder is a link, and every real path stays inside the folder's real path.
juce::Result checkStagedTree (const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto root = fs::canonical (fs::u8path (folder.getFullPathName().toStdString()), error);
    if (error)
        return juce::Result::fail ("cannot resolve the folder");

    for (fs::recursive_directory_iterator it (root, error), end; ! error && it != end; it.increment (error))
    {
        if (it->is_symlink (error))
            return juce::Result::fail ("link in the unpacked tree");

        const auto real = fs::canonical (it->path(), error);
        const auto relative = real.lexically_relative (root);
        if (error || relative.empty() || *relative.begin() == "..")
            return juce::Result::fail ("path outside the folder");
    }

    return error ? juce::Result::fail ("cannot list the folder") : juce::Result::ok();
}
}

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

juce::String normalisedEntryPath (const juce::String& relativePath)
{
    juce::StringArray parts;
    for (const auto& part : juce::StringArray::fromTokens (relativePath.replaceCharacter ('\\', '/'), "/", ""))
    {
        if (part == "..")
            parts.remove (parts.size() - 1);
        else if (part.isNotEmpty() && part != ".")
            parts.add (part);
    }

    return parts.joinIntoString ("/");
}

juce::Result unzipInside (const juce::MemoryBlock& zipData, const juce::File& folder, const UnzipLimits& limits)
{
    if (! folder.isDirectory() || folder.isSymbolicLink() || folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 0)
        return juce::Result::fail ("the folder is not a fresh one");

    juce::ZipFile zip (new juce::MemoryInputStream (zipData, false), true);

    if (zip.getNumEntries() > limits.maxEntries)
        return juce::Result::fail ("too many entries");

    std::set<juce::String> usedNames;
    auto bytesLeft = limits.maxTotalBytes;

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

        // Our bundles have no links, and a link unpacked first could redirect a later write.
        const auto kind = kindOf (*entry, name);
        if (kind == EntryKind::other)
            return juce::Result::fail ("not a file or folder: " + name);

        const auto path = normalisedEntryPath (name);
        if (path.isEmpty())
            continue;

        if (! usedNames.insert (path.toLowerCase()).second)
            return juce::Result::fail ("name used twice: " + path);

        const auto target = folder.getChildFile (path);

        if (kind == EntryKind::folder)
        {
            if (! target.createDirectory())
                return juce::Result::fail ("cannot create " + path);
            continue;
        }

        if (target.exists() || target.isSymbolicLink() || ! target.getParentDirectory().createDirectory())
            return juce::Result::fail ("cannot create " + path);

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return juce::Result::fail ("cannot read " + path);

        if (const auto written = writeEntry (*in, entry->uncompressedSize, target, bytesLeft); written.failed())
            return written;
    }

    return checkStagedTree (folder);
}
