#include "web/BridgeScripts.h"
#include "web/PageCommands.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
juce::String frameFor (const bridge::SpectrumBytes& bytes, const WaveformSnapshot& wave, double bpm, bool playing)
{
    juce::String script;
    bridge::writeFrameScript (script, bytes, wave, bpm, playing);
    return script;
}

WaveformSnapshot silentWave (int numChannels)
{
    WaveformSnapshot wave;
    wave.numChannels = numChannels;
    return wave;
}

// The frame object the page gets from a frame script, read as JSON once its keys are quoted.
juce::var pageObjectOf (const juce::String& script)
{
    const juce::String prefix = "window.__vexiluneVSTData=";
    if (! script.startsWith (prefix) || ! script.endsWith (";"))
        return {};

    const auto object = script.substring (prefix.length(), script.length() - 1).toStdString();
    return juce::JSON::parse (std::regex_replace (object, std::regex ("([{,])([A-Za-z]+):"), "$1\"$2\":"));
}

juce::String joined (int count, const juce::String& value)
{
    juce::StringArray values;
    for (int i = 0; i < count; ++i)
        values.add (value);
    return values.joinIntoString (",");
}
}

TEST (FrameScript, AllZeroFrameByteForByte)
{
    bridge::SpectrumBytes bytes {};
    const auto silentChannel = "[" + joined (256, "0") + "]";
    EXPECT_EQ (frameFor (bytes, silentWave (2), 0.0, false),
               "window.__vexiluneVSTData={fft:[" + joined (512, "0") + "],wave:[" + silentChannel + "," + silentChannel
                   + "],bpm:0,playing:false};");
}

TEST (FrameScript, SendsEverySecondByteInOrder)
{
    bridge::SpectrumBytes bytes {};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (juce::uint8) (i % 256);

    juce::StringArray expected;
    for (int i = 0; i < spectrum::numBins; i += 2)
        expected.add (juce::String (i % 256));

    EXPECT_EQ (frameFor (bytes, silentWave (0), 120.0, true),
               "window.__vexiluneVSTData={fft:[" + expected.joinIntoString (",") + "],wave:[],bpm:120,playing:true};");
}

TEST (FrameScript, TheLongestFrameFitsTheReservedRoom)
{
    bridge::SpectrumBytes bytes {};
    for (auto& byte : bytes)
        byte = 255;

    auto wave = silentWave (WaveformSnapshot::maxChannels);
    for (auto& channel : wave.samples)
        channel.fill (-1.0f);

    const auto script = frameFor (bytes, wave, -1.2345678e-300, false);
    EXPECT_EQ (script.length(), 5196);
    EXPECT_LT (script.getNumBytesAsUTF8() + 1, (size_t) bridge::frameScriptCapacity);
}

TEST (FrameScript, ANonFiniteTempoIsSentAsZeroSoThePageKeepsGettingFrames)
{
    bridge::SpectrumBytes bytes {};
    for (const auto bpm : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_TRUE (frameFor (bytes, silentWave (1), bpm, true).endsWith ("],bpm:0,playing:true};"));
}

TEST (FrameScript, ThePageReadsEachChannelOfTheWaveformAsWholeThousandths)
{
    // Samples as the tap publishes them: the edges of the range and values that round either
    // way, then a soft tone; the second channel is the first upside down.
    const std::pair<float, int> edges[] {
        { -1.0f, -1000 },
        { 1.0f, 1000 },
        { 0.0f, 0 },
        { 0.0004f, 0 },
        { 0.0006f, 1 },
        { 0.12345f, 123 },
        { -0.98765f, -988 },
    };
    const auto sampleAt = [&] (int i) { return i < (int) std::size (edges) ? edges[i].first : (float) (0.8 * std::sin (i * 0.07)); };
    const auto valueAt = [&] (int i) { return i < (int) std::size (edges) ? edges[i].second : juce::roundToInt (sampleAt (i) * 1000.0f); };

    bridge::SpectrumBytes bytes {};
    for (const auto numChannels : { 0, 1, 2 })
    {
        SCOPED_TRACE (numChannels);
        auto wave = silentWave (numChannels);
        for (int i = 0; i < WaveformSnapshot::length; ++i)
        {
            wave.samples[0][(size_t) i] = sampleAt (i);
            wave.samples[1][(size_t) i] = -sampleAt (i);
        }

        const auto frame = pageObjectOf (frameFor (bytes, wave, 120.0, true));
        ASSERT_TRUE (frame.isObject());
        EXPECT_EQ (frame["fft"].size(), 512);
        EXPECT_EQ ((double) frame["bpm"], 120.0);
        const auto& channels = frame["wave"];
        ASSERT_TRUE (channels.isArray());
        ASSERT_EQ (channels.size(), numChannels);
        for (int channel = 0; channel < numChannels; ++channel)
        {
            ASSERT_EQ (channels[channel].size(), WaveformSnapshot::length);
            for (int i = 0; i < WaveformSnapshot::length; ++i)
                ASSERT_EQ ((int) channels[channel][i], channel == 0 ? valueAt (i) : -valueAt (i)) << channel << ":" << i;
        }
    }
}

TEST (NumberFormat, SixSignificantDigitsInTheClassicLocale)
{
    const std::pair<double, const char*> cases[] {
        { 128.5, "128.5" },
        { 123.4567, "123.457" },
        { 120.0, "120" },
        { 1.0 / 3.0, "0.333333" },
        { (double) 0.027f, "0.027" },
        { 0.00001, "1e-05" },
        { 1234567.0, "1.23457e+06" },
        { -2.0, "-2" },
        { 0.0, "0" },
        { (double) 0.389f, "0.389" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (bridge::formatNumber (value), text);
}

TEST (EchoScript, OnePieceCallsThePageFunctionWhenItExists)
{
    EXPECT_EQ (bridge::echoPiece ("energy", 0.5f), "window.__vexiluneVSTParam&&window.__vexiluneVSTParam('energy',0.5);");
    EXPECT_EQ (bridge::echoPiece ("mode", 3.0f), "window.__vexiluneVSTParam&&window.__vexiluneVSTParam('mode',3);");
    EXPECT_EQ (bridge::echoPiece ("psize", 0.027f), "window.__vexiluneVSTParam&&window.__vexiluneVSTParam('psize',0.027);");
    EXPECT_EQ (bridge::sessionNoticeScript (7), "window.__vexiluneSession&&window.__vexiluneSession(7);");
}

TEST (PageScripts, PollAndFullscreenScriptsByteForByte)
{
    EXPECT_EQ (bridge::queuePollScript(),
               "(function(){var q=window.__vexiluneVSTQ;window.__vexiluneVSTQ=null;return q?JSON.stringify(q):'';})()");
    EXPECT_EQ (bridge::exitPollScript(),
               "(function(){var v=window.__vexiluneFsExit;window.__vexiluneFsExit=false;return !!v;})()");
    EXPECT_EQ (bridge::readyPollScript(), "(function(){return window.__vexiluneReady===true;})()");
    EXPECT_EQ (bridge::setFullscreenScript (true), "window.__vexiluneSetFs&&window.__vexiluneSetFs(true);");
    EXPECT_EQ (bridge::setFullscreenScript (false), "window.__vexiluneSetFs&&window.__vexiluneSetFs(false);");
}

TEST (PageCommandParsing, ReadsIdentifiersAndValuesFromAJsonArray)
{
    struct Case
    {
        const char* json;
        std::vector<std::pair<juce::String, float>> commands;
    };
    const Case cases[] {
        { R"([{"i":"energy","v":0.7}])", { { "energy", 0.7f } } },
        { R"([{"i":"mode","v":3},{"i":"energy","v":0.123,"extra":true}])", { { "mode", 3.0f }, { "energy", 0.123f } } },
        { R"([{"i":"energy"}])", { { "energy", 0.0f } } },
        { R"([{"v":0.5}, 7, "energy", null])", { { "", 0.5f }, { "", 0.0f }, { "", 0.0f }, { "", 0.0f } } },
        { R"([{"i":"chaos","v":"0.25"}])", { { "chaos", 0.25f } } },
        { R"({"i":"energy","v":0.7})", {} },
        { R"(not json)", {} },
        { R"([{"i":"energy","v":0.7})", {} },
        { R"("")", {} },
        { "", {} },
    };

    for (const auto& c : cases)
    {
        const auto commands = parsePageCommands (c.json);
        ASSERT_EQ (commands.size(), c.commands.size()) << c.json;
        for (size_t k = 0; k < commands.size(); ++k)
        {
            EXPECT_EQ (commands[k].id, c.commands[k].first) << c.json;
            EXPECT_EQ (commands[k].value, c.commands[k].second) << c.json;
        }
    }
}

TEST (PageCommandParsing, ARunawayQueueIsCapped)
{
    const auto queueOf = [] (int count) {
        juce::StringArray commands;
        for (int i = 0; i < count; ++i)
            commands.add (R"({"i":"energy","v":)" + juce::String (i) + "}");
        return "[" + commands.joinIntoString (",") + "]";
    };

    // Only the latest commands count: they hold the values the page ended at.
    const auto capped = parsePageCommands (queueOf (1000));
    ASSERT_EQ (capped.size(), maxPageCommandsPerPoll);
    EXPECT_EQ (capped.front().value, 1000.0f - (float) maxPageCommandsPerPoll);
    EXPECT_EQ (capped.back().value, 999.0f);

    EXPECT_TRUE (parsePageCommands (queueOf (1000000)).empty()) << "a million commands are not even parsed";
    EXPECT_TRUE (parsePageCommands (juce::String::repeatedString ("[", 3 << 20)).empty()) << "nesting that would overflow the stack";
}
