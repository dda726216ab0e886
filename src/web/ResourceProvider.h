#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// MIME type for an extension as File::getFileExtension gives it (".js"); case-sensitive.
juce::String mimeTypeForExtension (const juce::String& extension);

// The file below contentRoot that a request path names ("/", "/js/app.mjs?v=2"), or an
// empty File when it names nothing or anything outside the root, however it is spelled.
juce::File resolveRequestFile (const juce::File& contentRoot, const juce::String& requestPath);

// The whole file for a request, read afresh from disk, or nothing.
std::optional<juce::WebBrowserComponent::Resource> loadResource (const juce::File& contentRoot,
                                                                 const juce::String& requestPath);
