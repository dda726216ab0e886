#include "web/ParameterEcho.h"

#include "web/BridgeScripts.h"

juce::String collectParameterEcho (juce::AudioProcessorValueTreeState& parameters, SentValues& lastSentValues)
{
    juce::String echo;

    for (size_t i = 0; i < parameterIds.size(); ++i)
    {
        const auto* value = parameters.getRawParameterValue (parameterIds[i]);
        if (value == nullptr)
            continue;

        const auto current = value->load();
        if (std::abs (current - lastSentValues[i]) > 1.0e-4f)
        {
            lastSentValues[i] = current;
            echo << bridge::echoPiece (parameterIds[i], current);
        }
    }

    return echo;
}
