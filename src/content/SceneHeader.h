#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What the scene index tells about an ISF file without compiling it: the JSON in its opening
// comment, read only for the fields a list of scenes shows. The page reads the whole header
// itself when it loads the scene.
struct SceneInputSummary
{
    juce::String name, type, label;
};

struct SceneHeaderSummary
{
    // False when the opening comment holds no JSON object this reader understands; the page's
    // own, more lenient reader decides about such a file.
    bool readable = false;
    juce::String role = "generator"; // "generator", "filter" or "transition"
    juce::StringArray categories;
    juce::String description, credit;
    std::vector<SceneInputSummary> inputs;
    // The PATH of each imported picture, as the header gives it.
    juce::StringArray importedPaths;
};

// The text of the first block comment that opens with '{', after blank lines and other
// comments; empty when the file does not open that way.
juce::String sceneHeaderJson (const juce::String& source);

SceneHeaderSummary readSceneHeader (const juce::String& source);
