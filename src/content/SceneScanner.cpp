/*
 * Walks each root folder once, depth first, turning .fs files that open with an ISF header into
 * index entries and recording every refusal with its reason. A Scan carries the state for the
 * pass: the entry budget shared by all roots, lookups into the previous index, and the current
 * root with its real path, which addRoot sets before listFolder recurses. Each folder's regular
 * files are sorted by name so that companions can be found by binary search. Unchanged scenes are
 * copied from the previous index, and content refusals are repeated until size or time changes.
 * Only scenes within every size limit get served paths.
 */
#include "content/SceneScanner.h"

#include "util/WellFormedUtf8.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace scenescan
{
namespace
{
    const juce::StringArray pictureExtensions { "png", "jpg", "jpeg", "gif", "webp", "bmp" };

    juce::String utf8Of (const fs::path& path)
    {
        return juce::String::fromUTF8 (path.u8string().c_str());
    }

    juce::String megabytes (juce::int64 bytes)
    {
        return juce::String (bytes >> 20) + " MiB";
    }

    juce::String extensionOf (const juce::String& name)
    {
        // A name with no dot has no extension; "a.b.FS" gives "fs", so scene detection ignores
        // letter case.
        return name.containsChar ('.') ? name.fromLastOccurrenceOf (".", false, false).toLowerCase() : juce::String();
    }

    juce::String stemOf (const juce::String& name)
    {
        return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    }

    // The file name at the end of a picture's PATH, either slash.
    juce::String baseNameOf (const juce::String& path)
    {
        return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    }

    // A regular file in a listed folder, found by name.
    struct Listed
    {
        juce::String name, path;
        fs::path real;
        juce::int64 size = 0;
        juce::int64 modified = 0;
    };

    class Scan
    {
    public:
        // previous and previousRefusals point into previousIndex and previousServed refers to its
        // map, so the previous index must outlive the Scan.
        Scan (const Limits& limitsToUse, const sceneindex::Index& previousIndex)
            : limits (limitsToUse),
              entriesLeft (limitsToUse.maxEntries),
              previousServed (previousIndex.served)
        {
            for (const auto& scene : previousIndex.scenes)
                previous.emplace (scene.root + "/" + scene.path, &scene);

            for (const auto& refused : previousIndex.skipped)
                if (refused.size >= 0)
                    previousRefusals.emplace (refused.root + "/" + refused.path, &refused);
        }

        void addRoot (const RootFolder& folder)
        {
            // Each root starts absent and untruncated. entriesLeft is not reset, so a root scanned
            // after the budget ran out is marked truncated as soon as it has an entry.
            root = { folder.id, false, false };
            const auto real = realLocation (fs::u8path (folder.folder.getFullPathName().toStdString()));

            if (real && fs::is_directory (*real))
            {
                root.present = true;
                realRoot = *real;
                listFolder (realRoot, {}, 0);
            }

            index.roots.push_back (root);
        }

        sceneindex::Index index;

    private:
        void skip (const juce::String& path, const juce::String& reason)
        {
            index.skipped.push_back ({ root.id, path, reason });
        }

        // A file refused for what it holds: it is not read again until its size or time changes.
        void skipContent (const Listed& file, const juce::String& reason)
        {
            index.skipped.push_back ({ root.id, file.path, reason, file.size, file.modified });
        }

        juce::String reasonFor (Read::Outcome outcome) const
        {
            if (outcome == Read::Outcome::changed)
                return "changed while it was read";
            if (outcome == Read::Outcome::tooLarge)
                return "larger than " + megabytes (limits.maxSourceBytes);
            return "cannot be read";
        }

        void listFolder (const fs::path& folder, const juce::String& relative, int depth)
        {
            std::vector<Listed> files;
            std::vector<std::pair<fs::path, juce::String>> folders;
            std::error_code error;

            // Iteration stops at the first error; entries read so far are still processed, and the
            // folder is also listed as skipped.
            for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
            {
                if (entriesLeft == 0)
                {
                    // Every entry counts against the budget, including those later skipped; with
                    // maxEntries 4000, the 4001st entry stops the listing and marks the root
                    // truncated.
                    root.truncated = true;
                    break;
                }

                --entriesLeft;
                const auto name = it->path().filename().u8string();

                if (! isWellFormedUtf8 (name.data(), name.size()))
                {
                    skip (relative, "a name in this folder is not valid UTF-8");
                    continue;
                }

                const auto juceName = juce::String::fromUTF8 (name.c_str());
                const auto path = relative.isEmpty() ? juceName : relative + "/" + juceName;

                if (juceName.containsChar ('\\'))
                {
                    skip (path, "a name with a backslash");
                    continue;
                }

                auto real = it->path();

                std::error_code entryError;

                // A link is followed only to a regular file inside the current root; its real
                // target then replaces the path, so size, time and reads all come from the target.
                if (it->is_symlink (entryError))
                {
                    const auto target = realLocation (real);

                    if (! target)
                    {
                        skip (path, "a link that leads nowhere");
                        continue;
                    }

                    if (! isInside (*target, realRoot))
                    {
                        skip (path, "a link that leads outside the folder");
                        continue;
                    }

                    if (fs::is_directory (*target))
                    {
                        skip (path, "a link to a folder is not followed");
                        continue;
                    }

                    real = *target;
                }

                // Entries that are neither folders nor regular files, such as devices or a link
                // whose check failed, are dropped without a skip record.
                const auto status = fs::symlink_status (real, entryError);

                if (fs::is_directory (status))
                {
                    // depth is 0 in the root itself, so with maxDepth 6 folders down to six levels
                    // below the root are listed and a seventh level is skipped.
                    if (depth < limits.maxDepth)
                        folders.emplace_back (real, path);
                    else
                        skip (path, "more than " + juce::String (limits.maxDepth) + " folders deep");
                }
                else if (fs::is_regular_file (status))
                {
                    const juce::File file (utf8Of (real));
                    files.push_back ({ juceName, path, real, file.getSize(), file.getLastModificationTime().toMilliseconds() });
                }
            }

            if (error)
                skip (relative, "the folder cannot be read");

            // Sorting by name fixes the order of scenes in the index and lets addCompanions
            // binary-search this vector.
            std::sort (files.begin(), files.end(), [] (const Listed& a, const Listed& b) { return a.name < b.name; });

            for (const auto& file : files)
                if (extensionOf (file.name) == "fs")
                    addScene (file, files);

            // Subfolders are visited after this folder's scenes and in name order, so the walk
            // uses the entry budget in a fixed order.
            std::sort (folders.begin(), folders.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });

            for (const auto& [subfolder, path] : folders)
                listFolder (subfolder, path, depth + 1);
        }

        void addScene (const Listed& fragment, const std::vector<Listed>& folder)
        {
            if (fragment.size > limits.maxSourceBytes)
                return skip (fragment.path, "larger than " + megabytes (limits.maxSourceBytes));

            const auto before = previous.find (root.id + "/" + fragment.path);
            const auto* earlier = before == previous.end() ? nullptr : before->second;
            sceneindex::Scene scene;

            // A matching size and time reuse the previous entry with its hash and header.
            // Companions are cleared because they are looked up again below, since files beside
            // the scene may have changed.
            if (earlier != nullptr && earlier->size == fragment.size && earlier->modified == fragment.modified)
            {
                scene = *earlier;
                scene.companions.clear();
            }
            else if (const auto refused = previousRefusals.find (root.id + "/" + fragment.path);
                     refused != previousRefusals.end() && refused->second->size == fragment.size && refused->second->modified == fragment.modified)
            {
                // The earlier content refusal is repeated without reading the file again.
                return skipContent (fragment, refused->second->reason);
            }
            else if (const auto age = juce::Time::currentTimeMillis() - fragment.modified; age >= 0 && age < limits.settleMs)
            {
                if (earlier != nullptr)
                    return keep (*earlier);

                return skip (fragment.path, "being written");
            }
            else
            {
                const auto read = readSteadily (fragment.real, limits.maxSourceBytes);

                if (read.outcome != Read::Outcome::read)
                {
                    // A file being written keeps its previous entry until it is read whole.
                    if (earlier != nullptr && read.outcome == Read::Outcome::changed)
                        return keep (*earlier);

                    // Any other failure, or a change with no earlier entry, drops the scene for
                    // this scan only; it is not stored as a content refusal, so the next scan
                    // tries again.
                    return skip (fragment.path, reasonFor (read.outcome));
                }

                if (! isWellFormedUtf8 (read.bytes.data(), read.bytes.size()))
                    return skipContent (fragment, "not UTF-8 text");

                const auto text = juce::String::fromUTF8 (read.bytes.data(), (int) read.bytes.size());

                if (sceneHeaderJson (text).isEmpty())
                    return skipContent (fragment, "no ISF header: the file does not open with a /*{ ... }*/ comment");

                scene.root = root.id;
                scene.path = fragment.path;
                scene.size = (juce::int64) read.bytes.size();
                scene.modified = fragment.modified;
                scene.sha256 = juce::SHA256 (read.bytes.data(), read.bytes.size()).toHexString();
                scene.header = readSceneHeader (text);
            }

            // Reached both for reused entries and for freshly read ones, so companions and served
            // paths come from the current listing.
            addCompanions (scene, fragment, folder);
        }

        void addCompanions (sceneindex::Scene& scene, const Listed& fragment, const std::vector<Listed>& folder)
        {
            std::vector<std::pair<const Listed*, juce::int64>> companions;
            // The folder's files are sorted by name.
            const auto find = [&folder] (const juce::String& name) -> const Listed* {
                const auto found = std::lower_bound (folder.begin(), folder.end(), name, [] (const Listed& file, const juce::String& n) { return file.name < n; });
                return found != folder.end() && found->name == name ? &*found : nullptr;
            };
            const auto stem = stemOf (fragment.name);

            // The .vs and .json files share the scene's stem: "Tunnel.fs" pairs with "Tunnel.vs"
            // and "Tunnel.json", each limited to maxSourceBytes.
            for (const auto* extension : { "vs", "json" })
                if (const auto* file = find (stem + "." + extension))
                    companions.emplace_back (file, limits.maxSourceBytes);

            for (const auto& imported : scene.header.importedPaths)
            {
                // Only the file name of an imported PATH matters, and the match is exact:
                // "pics\sky.png" and "pics/sky.png" both look for "sky.png" beside the scene, not
                // for "Sky.PNG".
                const auto* picture = find (baseNameOf (imported));

                // A picture with another extension is ignored, and a picture imported twice is
                // added once.
                if (picture != nullptr && pictureExtensions.contains (extensionOf (picture->name))
                    && std::none_of (companions.begin(), companions.end(), [picture] (const auto& c) { return c.first == picture; }))
                    companions.emplace_back (picture, limits.maxPictureBytes);
            }

            // The .fs counts towards maxSceneBytes too; a 1 MiB .fs with five 14 MiB pictures
            // comes to 71 MiB, and the whole scene is skipped.
            auto total = fragment.size;

            for (const auto& [file, maxBytes] : companions)
            {
                if (file->size > maxBytes)
                    return skip (fragment.path, "its file " + file->name + " is larger than " + megabytes (maxBytes));

                total += file->size;
            }

            if (total > limits.maxSceneBytes)
                return skip (fragment.path, "its files together are larger than " + megabytes (limits.maxSceneBytes));

            // Served entries are added only after every limit has passed, so a skipped scene
            // serves none of its files.
            index.served[root.id + "/" + fragment.path] = { fragment.real, realRoot, limits.maxSourceBytes };

            for (const auto& [file, maxBytes] : companions)
            {
                scene.companions.push_back ({ file->path, file->size, file->modified });
                index.served[root.id + "/" + file->path] = { file->real, realRoot, maxBytes };
            }

            index.scenes.push_back (std::move (scene));
        }

        // The previous entry of a scene with the files the previous index served for it.
        void keep (const sceneindex::Scene& earlier)
        {
            // Only files the previous index served are carried over; a companion missing from
            // previousServed stays listed in the scene but is not served.
            for (const auto& path : servedPathsOf (earlier))
                if (const auto served = previousServed.find (root.id + "/" + path); served != previousServed.end())
                    index.served.insert (*served);

            index.scenes.push_back (earlier);
        }

        static juce::StringArray servedPathsOf (const sceneindex::Scene& scene)
        {
            juce::StringArray paths { scene.path };
            for (const auto& companion : scene.companions)
                paths.add (companion.path);
            return paths;
        }

        const Limits& limits;
        int entriesLeft;
        std::map<juce::String, const sceneindex::Scene*> previous;
        std::map<juce::String, const sceneindex::Skipped*> previousRefusals;
        const std::map<juce::String, sceneindex::ServedFile>& previousServed;
        sceneindex::Root root;
        fs::path realRoot;
    };
}

bool isInside (const fs::path& real, const fs::path& realRoot)
{
    const auto [rootEnd, realEnd] = std::mismatch (realRoot.begin(), realRoot.end(), real.begin(), real.end());
    // Components are compared, not characters, so /a/bc is not inside /a/b. The real path must
    // also be longer: isInside(/r, /r) is false, while isInside(/r/x, /r) is true.
    return rootEnd == realRoot.end() && realEnd != real.end();
}

std::optional<fs::path> realLocation (const fs::path& path)
{
    std::error_code error;
    // canonical fails for a path that does not exist, so a dangling link gives nullopt.
    auto real = fs::canonical (path, error);

    if (error)
        return std::nullopt;

    return real;
}

Read readSteadily (const fs::path& path, juce::int64 maxBytes)
{
    std::error_code error;
    const auto sizeBefore = fs::file_size (path, error);
    const auto timeBefore = fs::last_write_time (path, error);

    if (error || ! fs::is_regular_file (path, error))
        return {};

    if ((juce::int64) sizeBefore > maxBytes)
        return { Read::Outcome::tooLarge, {} };

    std::ifstream in (path, std::ios::binary);

    if (! in)
        return {};

    // One byte more than the listing said: a file that grew since shows it.
    std::string bytes (sizeBefore + 1, '\0');
    in.read (bytes.data(), (std::streamsize) bytes.size());
    // gcount gives the bytes actually read: a file that shrank yields fewer than sizeBefore and
    // one that grew yields sizeBefore + 1, and both are reported as changed.
    bytes.resize ((size_t) in.gcount());

    const auto sizeAfter = fs::file_size (path, error);
    const auto timeAfter = fs::last_write_time (path, error);

    if (error)
        return {};

    // Size and modification time must both match before and after; a rewrite that keeps the length
    // but changes the time is caught too.
    if (bytes.size() != sizeBefore || sizeAfter != sizeBefore || timeAfter != timeBefore)
        return { Read::Outcome::changed, {} };

    return { Read::Outcome::read, std::move (bytes) };
}

sceneindex::Index scan (const std::vector<RootFolder>& roots, const Limits& limits, const sceneindex::Index& previous)
{
    // previous is only read; kept entries and served files are copied into the new index, which
    // therefore shares nothing with it.
    Scan pass (limits, previous);

    for (const auto& root : roots)
        pass.addRoot (root);

    return std::move (pass.index);
}
}
