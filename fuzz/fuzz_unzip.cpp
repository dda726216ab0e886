// unzipInside on any bytes writes nothing outside its folder: after each run every folder on
// the way down to it holds only the next one, and every link below it stays inside it.
#include "FuzzSupport.h"

#include "content/SafeUnzip.h"

#include <filesystem>

namespace
{
namespace fs = std::filesystem;

void expectContained (const fs::path& sandbox, const fs::path& folder)
{
    for (auto level = folder; level != sandbox; level = level.parent_path())
        for (const auto& entry : fs::directory_iterator (level.parent_path()))
            FUZZ_EXPECT (entry.path() == level, "wrote %s outside the target folder", entry.path().c_str());

    expectLinksStayInside (folder);
}
}

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size)
{
    static const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("vexilune-fuzz-unzip", "", false);
    const auto folder = sandbox.getChildFile ("a/b/c/inside");
    sandbox.deleteRecursively();
    folder.createDirectory();

    unzipInside (juce::MemoryBlock (data, size), folder);

    const auto sandboxPath = fs::u8path (sandbox.getFullPathName().toStdString());
    expectContained (sandboxPath, fs::u8path (folder.getFullPathName().toStdString()));
    sandbox.deleteRecursively();
    return 0;
}
