#include "web/SceneFolderCommands.h"

#include "PageContract.h"

SceneFolderCommands::SceneFolderCommands (juce::File folderToUse, std::function<void()> onCreatedToUse)
    : folder (std::move (folderToUse)),
      onCreated (std::move (onCreatedToUse))
{
}

juce::WebBrowserComponent::Options SceneFolderCommands::withNativeFunctions (juce::WebBrowserComponent::Options options)
{
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
    return options.withNativeFunction (pagecontract::nativeFunctions::scenesCreateFolder, [this] (const juce::Array<juce::var>&, Completion completion) { completion (createFolder()); })
        .withNativeFunction (pagecontract::nativeFunctions::scenesOpenFolder, [this] (const juce::Array<juce::var>&, Completion completion) { completion (openFolder()); });
}

bool SceneFolderCommands::createFolder()
{
    if (folder.isDirectory())
        return true;

    if (! folder.createDirectory())
        return false;

    onCreated();
    return true;
}

bool SceneFolderCommands::openFolder()
{
    if (! createFolder())
        return false;

    openInFileManager (folder);
    return true;
}
