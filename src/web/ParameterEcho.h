#pragma once

#include "audio/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// What the page holds of each parameter: the value last sent to it, or the value it set itself.
// Each pass echoes the parameters whose live value moved more than 1e-4 from that.
class ParameterEcho
{
public:
    explicit ParameterEcho (juce::AudioProcessorValueTreeState& parametersToWatch);

    // One script with the echo of every parameter that moved, in parameter order; the values in
    // it count as sent. Empty when nothing moved.
    juce::String collect();

    // The page set this value itself, so it is not sent back.
    void recordPageValue (const juce::String& parameterId, float value);

    // A page that has just loaded knows nothing: the next pass sends every parameter.
    void resendEverything();

private:
    juce::AudioProcessorValueTreeState& parameters;
    // Zero at first, so the first pass sends every parameter that is not at 0.
    std::array<float, numParameters> lastSent {};

    JUCE_DECLARE_NON_COPYABLE (ParameterEcho)
};
