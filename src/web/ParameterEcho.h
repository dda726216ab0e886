#pragma once

#include "audio/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

using SentValues = std::array<float, numParameters>;

// One script with the echo of every parameter whose live value moved more than 1e-4 from the
// value last sent to or received from the page, in parameter order; records the values sent.
// Empty when nothing moved.
juce::String collectParameterEcho (juce::AudioProcessorValueTreeState& parameters, SentValues& lastSentValues);
