#pragma once

#include <juce_core/juce_core.h>

// A fresh folder below the system's temporary folder, deleted with everything in it.
struct TempFolder
{
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vexilune-test", "", false);

    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively(); }

    juce::File write (const juce::String& relativePath, const juce::String& text) const
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }
};
