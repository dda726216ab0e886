#include "audio/VexiluneProcessor.h"
#include "editor/VexiluneEditor.h"
#include "support/ExportDriver.h"
#include "support/TempFolder.h"
#include "web/VexiluneWebHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>

// The built visuals page in the plug-in's own WebKit view exports a short video through the
// plug-in's save path. The native save dialog cannot be answered here, so the test answers it
// through the service's chooseFile seam with a file in a temporary folder.
namespace
{
bool contains (const juce::MemoryBlock& block, const char* text)
{
    return std::search (block.begin(), block.end(), text, text + std::strlen (text)) != block.end();
}

// The length of the EBML element whose size field starts at `at` (1 to 8 bytes), or -1.
juce::int64 ebmlSize (const juce::MemoryBlock& block, size_t at, size_t& sizeLength)
{
    const auto first = (juce::uint8) block[at];
    sizeLength = 1;
    while (sizeLength <= 8 && (first & (0x80 >> (sizeLength - 1))) == 0)
        ++sizeLength;
    if (sizeLength > 8 || at + sizeLength > block.getSize())
        return -1;
    juce::int64 size = first & (0xff >> sizeLength);
    for (size_t i = 1; i < sizeLength; ++i)
        size = (size << 8) | (juce::uint8) block[at + i];
    return size;
}
}

TEST (VideoExport, TheEmbeddedPageExportsAWebMWithSoundThroughTheSaveDialog)
{
    TempFolder folder;
    const auto chosen = folder.root.getChildFile ("chosen name.webm");
    juce::File suggested;

    auto processor = std::make_unique<VexiluneProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    auto& host = *processor->getOrCreateWebHost();
    host.videoExport.chooseFile = [&] (const juce::File& file, std::function<void (const juce::File&)> onChosen)
    {
        suggested = file;
        onChosen (chosen);
    };

    ASSERT_TRUE (exportdriver::waitForPage (*host.browser))
        << evaluateInPage (*host.browser, "location.href + ' ' + document.documentElement.outerHTML.slice(0, 400)").value_or ("no answer").toString();
    // 2 s with one burst at 1 s, 320x180
    ASSERT_TRUE ((bool) evaluateInPage (*host.browser, exportdriver::startScript (2, 2.0, 320, 180)).value_or (false));

    const auto outcome = exportdriver::waitForOutcome (*host.browser, 300000);
    EXPECT_TRUE (outcome.startsWith ("done: ")) << outcome;
    std::cout << "[ export ] " << outcome << std::endl;

    EXPECT_EQ (suggested.getFileName(), "Short Track.webm");
    juce::MemoryBlock file;
    ASSERT_TRUE (chosen.loadFileAsData (file));
    EXPECT_EQ (folder.root.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";

    // EBML header of a WebM, one Segment that spans the rest of the file, both tracks' codecs.
    ASSERT_GT (file.getSize(), 1000u);
    EXPECT_EQ ((juce::uint8) file[0], 0x1a);
    EXPECT_EQ ((juce::uint8) file[1], 0x45);
    EXPECT_EQ ((juce::uint8) file[2], 0xdf);
    EXPECT_EQ ((juce::uint8) file[3], 0xa3);
    EXPECT_TRUE (contains (file, "webm"));
    EXPECT_TRUE (contains (file, "A_OPUS")) << "an Opus audio track";
    EXPECT_TRUE (contains (file, "V_VP8") || contains (file, "V_VP9")) << "a VP8 or VP9 video track";

    size_t sizeLength = 0;
    const auto headerSize = ebmlSize (file, 4, sizeLength);
    const auto segmentAt = 4 + sizeLength + (size_t) headerSize;
    ASSERT_LT (segmentAt + 4, file.getSize());
    EXPECT_EQ (juce::String::toHexString (file.begin() + segmentAt, 4, 0), "18538067") << "a Segment follows the header";
    const auto segmentSize = ebmlSize (file, segmentAt + 4, sizeLength);
    EXPECT_EQ ((juce::int64) (segmentAt + 4 + sizeLength) + segmentSize, (juce::int64) file.getSize())
        << "the Segment's size, written when the file was finished, covers the whole file";

    processor->editorBeingDeleted (editor.get());
    editor.reset();
}
