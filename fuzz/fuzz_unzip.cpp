// unzipInside on any bytes writes nothing outside its folder: after each run every folder on
// the way down to it holds only the next one, no link exists below it, and what it holds
// stays within the limits.
#include "FuzzSupport.h"

#include "content/SafeUnzip.h"

#include <filesystem>

namespace
{
namespace fs = std::filesystem;

constexpr UnzipLimits limits { 200, 1 << 20 };

void expectContained (const fs::path& sandbox, const fs::path& folder)
{
    for (auto level = folder; level != sandbox; level = level.parent_path())
        for (const auto& entry : fs::directory_iterator (level.parent_path()))
            FUZZ_EXPECT (entry.path() == level, "wrote %s outside the target folder", entry.path().c_str());

    expectNoLinksBelow (folder);

    std::error_code error;
    std::uintmax_t total = 0;
    int entries = 0;
    for (auto it = fs::recursive_directory_iterator (folder, error); ! error && it != fs::recursive_directory_iterator(); it.increment (error))
    {
        ++entries;
        if (it->is_regular_file())
            total += it->file_size();
    }
    FUZZ_EXPECT (entries <= limits.maxEntries && (std::intmax_t) total <= limits.maxTotalBytes,
                 "unpacked %d entries of %ju bytes",
                 entries,
                 total);
}
}

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size)
{
    static const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("vexilune-fuzz-unzip", "", false);
    const auto folder = sandbox.getChildFile ("a/b/c/inside");
    sandbox.deleteRecursively();
    folder.createDirectory();

    unzipInside (juce::MemoryBlock (data, size), folder, limits);

    const auto sandboxPath = fs::u8path (sandbox.getFullPathName().toStdString());
    expectContained (sandboxPath, fs::u8path (folder.getFullPathName().toStdString()));
    sandbox.deleteRecursively();
    return 0;
}
