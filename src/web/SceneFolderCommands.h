#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// The page's commands about the user's scenes folder, as native functions: create it, and show
// it in the system's file manager (creating it first). The folder exists only once the user
// asked through one of them.
class SceneFolderCommands final
{
public:
    // Shows a folder in the file manager. Tests record it instead.
    using OpenFolder = std::function<void (const juce::File&)>;

    SceneFolderCommands (juce::File folderToUse, std::function<void()> onCreatedToUse);

    juce::WebBrowserComponent::Options withNativeFunctions (juce::WebBrowserComponent::Options options);

    // Each answers whether the folder exists afterwards.
    bool createFolder();
    bool openFolder();

    OpenFolder openInFileManager = [] (const juce::File& shown) { shown.startAsProcess(); };

private:
    const juce::File folder;
    const std::function<void()> onCreated;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneFolderCommands)
};
