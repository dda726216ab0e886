#include "audio/VexiluneProcessor.h"
#include "web/ParameterEcho.h"

#include <gtest/gtest.h>

namespace
{
juce::String piece (const char* id, const char* value)
{
    return juce::String ("window.__vexiluneVSTParam&&window.__vexiluneVSTParam('") + id + "'," + value + ");";
}
}

TEST (ParameterEcho, TheFirstPassSendsTheContinuousDefaultsAndNothingAtZero)
{
    VexiluneProcessor processor;
    SentValues lastSent {};

    const auto echo = collectParameterEcho (processor.parameters, lastSent);

    const char* const expected[][2] {
        { "energy", "0.5" }, { "chaos", "0.3" }, { "depth", "0.5" }, { "pulse", "0.4" }, { "bloom", "0.3" },
        { "psize", "0.03" }, { "vignette", "0.65" }, { "stars", "0.5" }, { "webdist", "0.39" },
        { "webbright", "0.6" }, { "wavescale", "0.4" }, { "wavesmooth", "0.36" }, { "waveopac", "0.5" },
        { "wavespeed", "0.33" }, { "disp", "0.1" }, { "dispspeed", "0.25" }, { "orbit", "0.24" },
        { "breathe", "0.27" }, { "colorshift", "0.15" }, { "bass", "0.45" }, { "mid", "0.25" }, { "high", "0.2" },
    };
    juce::String all;
    for (const auto& [id, value] : expected)
        all << piece (id, value);

    EXPECT_EQ (echo, all);
    EXPECT_TRUE (echo.startsWith (piece ("energy", "0.5")));
    EXPECT_EQ (collectParameterEcho (processor.parameters, lastSent), "") << "nothing moved since";
}

TEST (ParameterEcho, MovesAboveTheThresholdAreSentOnceInParameterOrder)
{
    VexiluneProcessor processor;
    SentValues lastSent {};
    collectParameterEcho (processor.parameters, lastSent);

    auto& apvts = processor.parameters;
    apvts.getParameter ("mode")->setValueNotifyingHost (apvts.getParameter ("mode")->convertTo0to1 (3.0f));
    apvts.getParameter ("energy")->setValueNotifyingHost (0.75f);
    EXPECT_EQ (collectParameterEcho (apvts, lastSent), piece ("energy", "0.75") + piece ("mode", "3"));

    // A value the page set itself is recorded and not sent back; one off by 0.0001 or less neither.
    lastSent[1] = 0.42f;
    apvts.getParameter ("chaos")->setValueNotifyingHost (0.42f);
    lastSent[2] = apvts.getRawParameterValue ("depth")->load() + 0.00009f;
    EXPECT_EQ (collectParameterEcho (apvts, lastSent), "");

    // Values that no parameter holds make the next pass send everything.
    lastSent.fill (-1.0f);
    const auto everything = collectParameterEcho (apvts, lastSent);
    EXPECT_EQ (juce::StringArray::fromTokens (everything, ";", "").size() - 1, 27) << everything;
    EXPECT_TRUE (everything.contains (piece ("blitz", "0")));
}
