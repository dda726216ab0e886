#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// True when the bytes up to the first NUL (or up to length) are well-formed UTF-8: no stray
// continuation bytes, no truncated sequences, no overlong forms, surrogates or code points
// beyond U+10FFFF. The framework's own check lets some of these through, and its string
// functions then decode the same bytes differently from call to call.
bool isWellFormedUtf8 (const void* bytes, size_t length);

// The same for a string's own bytes up to its end, which the framework keeps as they were
// given (a zip entry name, a request path).
bool isWellFormedUtf8 (const juce::String& text);
