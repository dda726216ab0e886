#include "audio/VexiluneProcessor.h"

namespace
{
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterSpec& spec)
{
    const juce::ParameterID id { spec.id, 0 };

    switch (spec.kind)
    {
        case ParameterKind::continuous:
            return std::make_unique<juce::AudioParameterFloat> (id, spec.name, juce::NormalisableRange<float> { spec.minimum, spec.maximum, spec.step }, spec.defaultValue);
        case ParameterKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, spec.name, juce::StringArray (spec.choices, spec.numChoices), (int) spec.defaultValue);
        case ParameterKind::onOff:
            return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue >= 0.5f);
    }

    jassertfalse;
    return {};
}
}

juce::AudioProcessorValueTreeState::ParameterLayout VexiluneProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterTable)
        layout.add (createParameter (spec));

    return layout;
}
