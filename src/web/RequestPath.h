#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The path of a request as the page's address spells it ("Bass%20Tunnel.fs") decoded into the
// file path it names ("Bass Tunnel.fs"), or nothing when either spelling holds a control
// character or a backslash, an escape is malformed, or the decoded bytes are not UTF-8.
std::optional<juce::String> decodedRequestPath (const juce::String& encoded);
