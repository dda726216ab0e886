#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace conformance
{
// Truncated, bit-flipped, wrong-magic, huge-length, random and odd-XML versions of a valid blob.
std::vector<std::pair<juce::String, juce::MemoryBlock>> corruptedStates (const juce::MemoryBlock& valid, juce::Random& random);
}
