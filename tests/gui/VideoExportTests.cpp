#include "audio/VexiluneProcessor.h"
#include "editor/VexiluneEditor.h"
#include "support/ExportDriver.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "web/VexiluneWebHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>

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

// The plug-in's window with the built page loaded; its save dialog answers with `chosen`.
struct ExportWindow
{
    std::unique_ptr<VexiluneProcessor> processor = std::make_unique<VexiluneProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor->createEditorIfNeeded() };
    VexiluneWebHost* host = nullptr;
    juce::File suggested;

    explicit ExportWindow (const juce::File& chosen)
    {
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        host = processor->getOrCreateWebHost();
        host->videoExport.chooseFile = [this, chosen] (const juce::File& file, std::function<void (const juce::File&)> onChosen) {
            suggested = file;
            onChosen (chosen);
        };
    }

    ~ExportWindow()
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::WebBrowserComponent& browser() { return *host->browser; }

    bool load()
    {
        return exportdriver::waitForPage (browser());
    }
};
}

TEST (VideoExport, TheEmbeddedPageExportsAWebMWithSoundThroughTheSaveDialog)
{
    TempFolder folder;
    const auto chosen = folder.root.getChildFile ("chosen name.webm");
    ExportWindow window (chosen);
    ASSERT_TRUE (window.load())
        << evaluateInPage (window.browser(), "location.href + ' ' + document.documentElement.outerHTML.slice(0, 400)").value_or ("no answer").toString();
    // The engine reads the page as windows-1252 whatever its meta tag says, so the bundle's own
    // text ("01 · Swarm Web") is right only when its script is marked UTF-8. (Compared as escapes:
    // the framework's Linux bridge garbles results that are not ASCII.)
    EXPECT_TRUE ((bool) evaluateInPage (window.browser(), "/^01%20%C2%B7%20/.test(encodeURIComponent(document.querySelector('.hud-family').textContent))").value_or (false))
        << evaluateInPage (window.browser(), "encodeURIComponent(document.querySelector('.hud-family').textContent)").value_or ("no answer").toString();
    // 2 s with one burst at 1 s, 320x180
    ASSERT_TRUE ((bool) evaluateInPage (window.browser(), exportdriver::startScript (2, 2.0, 320, 180)).value_or (false));

    const auto outcome = exportdriver::waitForOutcome (window.browser(), 300000);
    EXPECT_TRUE (outcome.startsWith ("done: ")) << outcome;
    std::cout << "[ export ] " << outcome << std::endl;

    EXPECT_EQ (window.suggested.getFileName(), "Short Track.webm");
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
}

// Cancel, and a disk that fills while the file is written (here: a file size limit on this
// process, which writes the file): either way the dialog says so and the chosen folder stays
// empty. The muxer hands over 4 MiB pieces, so a small export writes everything at its end and
// the cancel comes before any byte is written; removing a file that was partly written is
// VideoFileWriter's, tested on its own.
TEST (VideoExport, CancelAndAFullDiskLeaveNoFileAndTheDialogSaysSo)
{
    struct Case
    {
        const char* what;
        bool cancel;
        const char* expected;
    };
    for (const auto& c : { Case { "Cancel", true, ": Export cancelled. No file was written." },
                           Case { "full disk", false, "error: The export failed: the video file could not be written (is the disk full?)" } })
    {
        TempFolder folder;
        ExportWindow window (folder.root.getChildFile ("chosen name.webm"));
        ASSERT_TRUE (window.load()) << c.what;

        std::optional<FileSizeLimit> fullDisk;
        if (! c.cancel)
            fullDisk.emplace (4096);
        ASSERT_TRUE ((bool) evaluateInPage (window.browser(), exportdriver::startScript (c.cancel ? 20 : 2, 0.5, 320, 180)).value_or (false));
        if (c.cancel)
        {
            const auto started = pumpMessagesUntil ([&] { return (bool) evaluateInPage (window.browser(), "/^Frame [1-9]/.test(document.querySelector('.export-progress-text').textContent)", 2000).value_or (false); },
                                                    120000);
            ASSERT_TRUE (started) << "the export shows its progress";
            evaluateInPage (window.browser(), "document.querySelector('.export-progress button').click()");
        }

        const auto outcome = exportdriver::waitForOutcome (window.browser(), 300000);
        fullDisk.reset();
        EXPECT_TRUE (outcome.startsWith (c.expected)) << c.what << ": " << outcome;
        EXPECT_EQ (folder.root.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0) << c.what << ": no file, not even a hidden one";
        EXPECT_TRUE ((bool) evaluateInPage (window.browser(), "!document.querySelector('.export-form').hidden").value_or (false)) << c.what << ": the dialog is back";
    }
}
