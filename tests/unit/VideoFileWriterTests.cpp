#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "web/VideoExportService.h"
#include "web/VideoFileWriter.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1);
    return block;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Every file in the folder, hidden ones included.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    return names;
}

}

TEST (VideoFileWriter, WritesAtPositionsUnderATemporaryNameAndRenamesWhenFinished)
{
    TempFolder folder;
    const auto target = folder.root.getChildFile ("clip.webm");
    VideoFileWriter writer (target);

    const auto head = bytesOf ({ 0, 0, 0, 0 }), body = bytesOf ({ 5, 6, 7 }), size = bytesOf ({ 1, 2 });
    ASSERT_TRUE (writer.write (0, head.getData(), head.getSize()));
    ASSERT_TRUE (writer.write (4, body.getData(), body.getSize()));
    ASSERT_TRUE (writer.write (1, size.getData(), size.getSize()));
    EXPECT_FALSE (target.exists()) << "nothing under the chosen name before the file is complete";
    EXPECT_TRUE (writer.getTemporaryFile().getFileName().startsWith (".")) << "the temporary file is hidden";
    EXPECT_EQ (writer.getTemporaryFile().getParentDirectory(), folder.root);

    ASSERT_TRUE (writer.finish());
    EXPECT_EQ (contentOf (target), bytesOf ({ 0, 1, 2, 0, 5, 6, 7 }));
    EXPECT_EQ (namesIn (folder.root), juce::StringArray ("clip.webm"));
}

TEST (VideoFileWriter, AnUnfinishedFileLeavesNothingAndAnExistingTargetUntouched)
{
    TempFolder folder;
    const auto target = folder.write ("clip.webm", "the older video");
    {
        VideoFileWriter writer (target);
        const auto data = bytesOf ({ 9, 9, 9 });
        ASSERT_TRUE (writer.write (0, data.getData(), data.getSize()));
    }
    EXPECT_EQ (target.loadFileAsString(), "the older video");
    EXPECT_EQ (namesIn (folder.root), juce::StringArray ("clip.webm"));
}

TEST (VideoFileWriter, AFailedWriteRemovesThePartialFile)
{
    TempFolder folder;
    const auto target = folder.root.getChildFile ("clip.webm");
    VideoFileWriter writer (target);
    juce::MemoryBlock data (256 * 1024, true);
    {
        FileSizeLimit limit (64 * 1024);
        EXPECT_FALSE (writer.write (0, data.getData(), data.getSize()));
    }
    EXPECT_FALSE (writer.isOpen());
    EXPECT_FALSE (writer.write (0, data.getData(), 16)) << "a failed writer takes nothing more";
    EXPECT_FALSE (writer.finish());
    EXPECT_TRUE (namesIn (folder.root).isEmpty());
}

TEST (VideoExportService, SuggestsALegalNameWithTheContainersExtensionInTheDefaultFolder)
{
    const struct
    {
        const char* pageName;
        const char* extension;
        const char* expected;
    } cases[] = {
        { "My Track.webm", "webm", "My Track.webm" },
        { "../../etc/passwd.mp4", "mp4", "passwd.mp4" },
        { "C:\\x\\song.mp4", "mp4", "song.mp4" },
        { "clip.exe", "exe", "clip.exe.webm" },
        { "", "webm", "Vexilune.webm" },
        { "...", "mp4", "Vexilune.mp4" },
    };
    for (const auto& c : cases)
    {
        const auto file = VideoExportService::suggestedFile (c.pageName, c.extension);
        EXPECT_EQ (file.getFileName(), juce::String (c.expected)) << c.pageName;
        EXPECT_EQ (file.getParentDirectory(), VideoExportService::defaultFolder()) << c.pageName;
    }
}
