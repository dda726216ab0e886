#include "web/ParameterEcho.h"

#include "web/BridgeScripts.h"

#include <algorithm>

namespace
{
constexpr float echoThreshold = 1.0e-4f;
// Below every parameter's range, so the next pass sends every parameter.
constexpr float noParameterValue = -1.0f;
}

ParameterEcho::ParameterEcho (juce::AudioProcessorValueTreeState& parametersToWatch)
    : parameters (parametersToWatch)
{
}

juce::String ParameterEcho::collect()
{
    juce::String echo;

    for (size_t i = 0; i < parameterIds.size(); ++i)
    {
        const auto* value = parameters.getRawParameterValue (parameterIds[i]);
        if (value == nullptr)
            continue;

        const auto current = value->load();
        if (std::abs (current - lastSent[i]) > echoThreshold)
        {
            lastSent[i] = current;
            echo << bridge::echoPiece (parameterIds[i], current);
        }
    }

    return echo;
}

void ParameterEcho::recordPageValue (const juce::String& parameterId, float value)
{
    const auto found = std::find_if (parameterIds.begin(), parameterIds.end(), [&parameterId] (const char* id) { return parameterId == id; });
    if (found != parameterIds.end())
        lastSent[(size_t) std::distance (parameterIds.begin(), found)] = value;
}

void ParameterEcho::resendEverything()
{
    lastSent.fill (noParameterValue);
}
