#pragma once

#include "web/VideoFileWriter.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

// Where the page's video exports are saved inside the plug-in, whose browser has no downloads:
// native functions that the page calls to open a file (the user picks it in a save dialog; the
// page only suggests a name), write the muxer's bytes at their positions, and finish or abandon
// the file. One export at a time; a new one abandons an unfinished one.
class VideoExportService final
{
public:
    // Asks the user for the file to write, starting from the suggested name, and calls back with
    // it, or with an empty File when the user declined. Tests answer it without a dialog.
    using ChooseFile = std::function<void (const juce::File& suggested, std::function<void (const juce::File&)> onChosen)>;

    VideoExportService();
    ~VideoExportService();

    juce::WebBrowserComponent::Options withNativeFunctions (juce::WebBrowserComponent::Options options);

    ChooseFile chooseFile;

    // The folder offered first in the save dialog.
    static juce::File defaultFolder();
    // The suggested file in that folder: a legal name with the extension of a known container.
    static juce::File suggestedFile (const juce::String& pageName, const juce::String& extension);

private:
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    void open (const juce::Array<juce::var>& args, Completion completion);
    void write (const juce::Array<juce::var>& args, Completion completion);
    void finish (Completion completion);
    void abandon (Completion completion);
    void showSaveDialog (const juce::File& suggested, std::function<void (const juce::File&)> onChosen);

    std::unique_ptr<juce::FileChooser> dialog;
    std::unique_ptr<VideoFileWriter> writer;
    juce::MemoryBlock decoded;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoExportService)
};
