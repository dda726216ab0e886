#include "web/BridgeScripts.h"

#include "PageContract.h"

#include <cmath>

namespace bridge
{
namespace
{
    juce::String global (const char* name)
    {
        return juce::String ("window.") + name;
    }
}

juce::String userScript (bool standalone)
{
    return juce::String ("(") + pagecontract::userScriptFunction + ")(" + pagecontract::globalsObject + ","
           + (standalone ? "true" : "false") + ");";
}

juce::String formatNumber (double value)
{
    return juce::String (value);
}

void writeFrameScript (juce::String& script, const SpectrumBytes& spectrumBytes, const WaveformSnapshot& waveform, double bpm, bool playing)
{
    script.clear();
    script.preallocateBytes ((size_t) frameScriptCapacity);

    script << "window." << pagecontract::globals::frame << "={fft:[";

    for (size_t value = 0; value < (size_t) pagecontract::spectrumValues; ++value)
    {
        if (value > 0)
            script << ",";

        script << (int) spectrumBytes[value * binsPerValue].load (std::memory_order_relaxed);
    }

    script << "],wave:[";

    for (size_t channel = 0; channel < (size_t) juce::jlimit (0, WaveformSnapshot::maxChannels, waveform.numChannels); ++channel)
    {
        script << (channel > 0 ? ",[" : "[");

        for (size_t i = 0; i < (size_t) WaveformSnapshot::length; ++i)
        {
            if (i > 0)
                script << ",";

            script << juce::roundToInt (waveform.samples[channel][i] * (float) pagecontract::waveformScale);
        }

        script << "]";
    }

    // A host that reports a non-finite tempo would otherwise make the whole script invalid.
    script << "],bpm:" << formatNumber (std::isfinite (bpm) ? bpm : 0.0)
           << ",playing:" << (playing ? "true" : "false") << "};";
}

juce::String sessionNoticeScript (juce::uint32 generation)
{
    static const auto call = global (pagecontract::globals::session) + "&&" + global (pagecontract::globals::session) + "(";
    return call + juce::String (generation) + ");";
}

juce::String echoPiece (const juce::String& parameterId, float value)
{
    static const auto call = global (pagecontract::globals::echo) + "&&" + global (pagecontract::globals::echo) + "('";
    return call + parameterId + "'," + formatNumber ((double) value) + ");";
}

const juce::String& queuePollScript()
{
    static const auto script = "(function(){var q=" + global (pagecontract::globals::queue) + ";" + global (pagecontract::globals::queue)
                               + "=null;return q?JSON.stringify(q):'';})()";
    return script;
}

const juce::String& exitPollScript()
{
    static const auto script = "(function(){var v=" + global (pagecontract::globals::fullscreenExit) + ";" + global (pagecontract::globals::fullscreenExit)
                               + "=false;return !!v;})()";
    return script;
}

const juce::String& readyPollScript()
{
    static const auto script = "(function(){return " + global (pagecontract::globals::ready) + "===true;})()";
    return script;
}

juce::String setFullscreenScript (bool on)
{
    return global (pagecontract::globals::setFullscreen) + "&&" + global (pagecontract::globals::setFullscreen) + (on ? "(true);" : "(false);");
}
}
