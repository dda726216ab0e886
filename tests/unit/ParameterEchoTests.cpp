#include "audio/VexiluneProcessor.h"
#include "web/BridgeScripts.h"
#include "web/ParameterEcho.h"

#include <gtest/gtest.h>

namespace
{
juce::String piece (const char* id, const char* value)
{
    return juce::String ("window.__vexiluneVSTParam&&window.__vexiluneVSTParam('") + id + "'," + value + ");";
}

int piecesIn (const juce::String& echo)
{
    return juce::StringArray::fromTokens (echo, ";", "").size() - 1;
}
}

TEST (ParameterEcho, TheFirstPassSendsTheContinuousDefaultsAndNothingAtZero)
{
    VexiluneProcessor processor;
    ParameterEcho echo (processor.parameters);

    const auto first = echo.collect();

    // The defaults as the framework holds them: on the 0.01 grid (0.027 reads 0.03); those at 0
    // (the macros) are what the page starts with.
    juce::String all;
    for (const auto& spec : parameterTable)
        if (spec.kind == ParameterKind::continuous && spec.defaultValue > 0.0f)
            all << bridge::echoPiece (spec.id, std::round (spec.defaultValue / spec.step) * spec.step);

    EXPECT_EQ (first, all);
    EXPECT_TRUE (first.startsWith (piece ("energy", "0.5")));
    EXPECT_TRUE (first.contains (piece ("psize", "0.03")));
    EXPECT_FALSE (first.contains ("'mode'"));
    EXPECT_EQ (echo.collect(), "") << "nothing moved since";
}

TEST (ParameterEcho, MovesAboveTheThresholdAreSentOnceInParameterOrder)
{
    VexiluneProcessor processor;
    ParameterEcho echo (processor.parameters);
    echo.collect();

    auto& apvts = processor.parameters;
    apvts.getParameter ("mode")->setValueNotifyingHost (apvts.getParameter ("mode")->convertTo0to1 (3.0f));
    apvts.getParameter ("energy")->setValueNotifyingHost (0.75f);
    EXPECT_EQ (echo.collect(), piece ("energy", "0.75") + piece ("mode", "3"));

    // A value the page set itself is recorded and not sent back; one off by 0.0001 or less neither.
    echo.recordPageValue ("chaos", 0.42f);
    apvts.getParameter ("chaos")->setValueNotifyingHost (0.42f);
    echo.recordPageValue ("depth", apvts.getRawParameterValue ("depth")->load() + 0.00009f);
    EXPECT_EQ (echo.collect(), "");

    // A value the page set that the parameter then snapped differs, so it goes back.
    echo.recordPageValue ("bloom", 0.123f);
    apvts.getParameter ("bloom")->setValueNotifyingHost (0.12f);
    EXPECT_EQ (echo.collect(), piece ("bloom", "0.12"));

    // Unknown and differently cased identifiers record nothing.
    echo.recordPageValue ("Energy", 0.0f);
    echo.recordPageValue ("nope", 0.0f);
    EXPECT_EQ (echo.collect(), "");
}

TEST (ParameterEcho, AfterAPageLoadEverythingIsSentOnce)
{
    VexiluneProcessor processor;
    ParameterEcho echo (processor.parameters);
    echo.collect();

    echo.resendEverything();
    const auto everything = echo.collect();
    EXPECT_EQ (piecesIn (everything), numParameters) << everything;
    EXPECT_TRUE (everything.contains (piece ("blitz", "0")));
    EXPECT_TRUE (everything.contains (piece ("mode", "0")));
    EXPECT_EQ (echo.collect(), "");
}
