#pragma once

#include <juce_core/juce_core.h>

// The user's store of downloaded content: <application data>/Vexilune/packs.
juce::File packsFolder();

// The content shipped beside a module: <module>/../../Resources/web (VST3 bundles, macOS
// apps), or <module folder>/Resources/web (LV2 bundles, standalone executables).
juce::File shippedContentRoot (const juce::File& moduleFile);

// The folder that a new web host serves: the shipped copy or the installed copy that
// state.json names, whichever is newer; an empty File when there is no content at all.
juce::File resolveContentRoot();
juce::File resolveContentRoot (const juce::File& moduleFile, const juce::File& packs);

// A JSON file's top-level object, or a void var when the file is missing or not an object.
juce::var readJsonObject (const juce::File& file);
