#include "audio/VexiluneProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Where the framework puts a default: on the step grid of its range (0.027 reads 0.03).
float defaultOnGrid (const ParameterSpec& spec)
{
    return spec.minimum + std::round ((spec.defaultValue - spec.minimum) / spec.step) * spec.step;
}
}

TEST (Parameters, TheProcessorExposesTheTableInOrderWithExactDefaults)
{
    VexiluneProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& spec = parameterTable[(size_t) i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (spec.id);

        EXPECT_EQ (parameter->getParameterID(), spec.id);
        EXPECT_EQ (juce::String (parameterIds[(size_t) i]), spec.id) << "identifier table entry " << i;
        EXPECT_EQ (parameter->getName (100), spec.name);
        EXPECT_EQ (parameter->getNormalisableRange().start, spec.minimum);
        EXPECT_EQ (parameter->getNormalisableRange().end, spec.maximum);
        EXPECT_EQ (parameter->getNormalisableRange().interval, spec.step);
        const auto onGrid = (defaultOnGrid (spec) - spec.minimum) / (spec.maximum - spec.minimum);
        EXPECT_NEAR (parameter->getDefaultValue(), onGrid, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), onGrid, 1.0e-6f);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (spec.id)->load(), defaultOnGrid (spec), 1.0e-6f);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getVersionHint(), 0);

        switch (spec.kind)
        {
            case ParameterKind::continuous:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
                EXPECT_EQ (spec.step, 0.01f);
                break;
            case ParameterKind::choice:
                EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameter), nullptr);
                EXPECT_EQ (parameter->getNumSteps(), spec.numChoices);
                EXPECT_EQ (parameter->getAllValueStrings(), juce::StringArray (spec.choices, spec.numChoices));
                break;
            case ParameterKind::onOff:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
                break;
        }
    }
}

TEST (Parameters, SelectorsMapNormalisedValuesOntoTheirSteps)
{
    VexiluneProcessor processor;
    auto& apvts = processor.parameters;

    apvts.getParameter ("mode")->setValueNotifyingHost (1.0f);
    apvts.getParameter ("palette")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (apvts.getRawParameterValue ("mode")->load(), 47.0f);
    EXPECT_EQ (apvts.getRawParameterValue ("palette")->load(), 4.0f);

    apvts.getParameter ("palette")->setValueNotifyingHost (0.5f);
    EXPECT_EQ (apvts.getRawParameterValue ("palette")->load(), 2.0f);

    apvts.getParameter ("magic")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (apvts.getRawParameterValue ("magic")->load(), 1.0f);
}

TEST (Parameters, SelectorsKeepTheirRawValuesAndNormalisedMapping)
{
    VexiluneProcessor processor;

    struct Case
    {
        const char* id;
        float raw;
        const char* text;
    };
    const Case cases[] { { "mode", 0.0f, "Neural Web" }, { "mode", 5.0f, "Sunburst" }, { "mode", 47.0f, "Harmonograph" }, { "palette", 2.0f, "Ocean" }, { "palette", 4.0f, "Silver" } };

    for (const auto& [id, raw, text] : cases)
    {
        auto* parameter = processor.parameters.getParameter (id);
        const auto maximum = parameter->getNormalisableRange().end;
        SCOPED_TRACE (juce::String (id) + " " + juce::String (raw));

        EXPECT_EQ (parameter->convertTo0to1 (raw), raw / maximum);
        parameter->setValueNotifyingHost (raw / maximum);
        EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), raw);
        EXPECT_EQ (parameter->getCurrentValueAsText(), text);
        EXPECT_EQ (parameter->getValueForText (text), raw / maximum);
        // What the page sends between two values, or beyond the last, lands on the nearest.
        EXPECT_EQ (parameter->convertTo0to1 (raw + 0.4f), raw / maximum);
        EXPECT_EQ (parameter->convertTo0to1 (maximum + 3.0f), 1.0f);
    }
}

TEST (Parameters, IdentifiersAreCaseSensitive)
{
    VexiluneProcessor processor;
    EXPECT_EQ (processor.parameters.getParameter ("Energy"), nullptr);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("Energy"), nullptr);
    EXPECT_NE (processor.parameters.getParameter ("energy"), nullptr);
}
