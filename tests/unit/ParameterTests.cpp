#include "audio/VexiluneProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct Expected
{
    const char* id;
    const char* name;
    float defaultValue;
    float maximum;
};

// The parameter table in layout order: 22 continuous controls, two selectors, three switches.
const Expected expectedParameters[] {
    { "energy", "Energy", 0.5f, 1 },           { "chaos", "Chaos", 0.3f, 1 },
    { "depth", "Depth", 0.5f, 1 },             { "pulse", "Pulse", 0.4f, 1 },
    { "bloom", "Bloom", 0.3f, 1 },             { "psize", "Particle Size", 0.027f, 1 },
    { "vignette", "Vignette", 0.65f, 1 },      { "stars", "Stars", 0.5f, 1 },
    { "webdist", "Web Distance", 0.389f, 1 },  { "webbright", "Web Brightness", 0.6f, 1 },
    { "wavescale", "Wave Scale", 0.4f, 1 },    { "wavesmooth", "Wave Smooth", 0.355f, 1 },
    { "waveopac", "Wave Opacity", 0.5f, 1 },   { "wavespeed", "Wave Speed", 0.333f, 1 },
    { "disp", "Displacement", 0.1f, 1 },       { "dispspeed", "Noise Speed", 0.25f, 1 },
    { "orbit", "Orbit", 0.24f, 1 },            { "breathe", "Cam Breathe", 0.267f, 1 },
    { "colorshift", "Color Shift", 0.15f, 1 }, { "bass", "Bass React", 0.45f, 1 },
    { "mid", "Mid React", 0.25f, 1 },          { "high", "High React", 0.2f, 1 },
    { "mode", "Visual Mode", 0, 47 },          { "palette", "Palette", 0, 4 },
    { "autopilot", "Auto-Pilot", 0, 1 },       { "magic", "Magic Mode", 0, 1 },
    { "blitz", "Blitz Mode", 0, 1 },
};
}

TEST (Parameters, TheProcessorExposesTheTableInOrderWithExactDefaults)
{
    VexiluneProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 27);
    ASSERT_EQ (parameterIds.size(), 27u);

    for (int i = 0; i < 27; ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (juce::String (parameterIds[(size_t) i]), expected.id) << "identifier table entry " << i;
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getNormalisableRange().start, 0.0f);
        EXPECT_EQ (parameter->getNormalisableRange().end, expected.maximum);
        // The framework puts the defaults on the 0.01 grid of the continuous ranges: 0.027 reads 0.03.
        const auto onGrid = i < 22 ? std::round (expected.defaultValue * 100.0f) / 100.0f : expected.defaultValue;
        EXPECT_NEAR (parameter->getDefaultValue(), onGrid / expected.maximum, 1.0e-6f) << expected.id;
        EXPECT_NEAR (parameter->getValue(), onGrid / expected.maximum, 1.0e-6f) << expected.id;
        EXPECT_NEAR (processor.parameters.getRawParameterValue (expected.id)->load(), onGrid, 1.0e-6f) << expected.id;
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getVersionHint(), 0);

        if (i < 22)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr) << expected.id;
            EXPECT_EQ (parameter->getNormalisableRange().interval, 0.01f);
        }
        else if (i < 24)
            EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (parameter), nullptr) << expected.id;
        else
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr) << expected.id;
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

TEST (Parameters, IdentifiersAreCaseSensitive)
{
    VexiluneProcessor processor;
    EXPECT_EQ (processor.parameters.getParameter ("Energy"), nullptr);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("Energy"), nullptr);
    EXPECT_NE (processor.parameters.getParameter ("energy"), nullptr);
}
