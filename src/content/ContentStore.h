#pragma once

#include <juce_core/juce_core.h>

// The user's store of downloaded content: <application data>/Vexilune/packs.
juce::File packsFolder();

// The content shipped beside a module: <module>/../../Resources/web (VST3 bundles, macOS
// apps), or <module folder>/Resources/web (LV2 bundles, standalone executables).
juce::File shippedContentRoot (const juce::File& moduleFile);

// The shipped copy's folder when it holds a page, or an empty File.
juce::File presentShippedRoot (const juce::File& moduleFile);

// The version in a content folder's build-stamp.json, or '' when it has none.
juce::String stampedVersion (const juce::File& contentRoot);

// The folder that a new web host serves: the shipped copy or the installed copy that
// state.json names, whichever is newer, unless that version is recorded as bad; an empty File
// when there is no content at all.
juce::File resolveContentRoot();
juce::File resolveContentRoot (const juce::File& moduleFile, const juce::File& packs);

// The version of the installed copy at root while it has not yet shown that its page starts,
// or '' for the shipped copy and for proven ones.
juce::String versionOnProbation (const juce::File& root, const juce::File& packs);
