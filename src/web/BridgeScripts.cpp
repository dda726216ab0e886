#include "web/BridgeScripts.h"

#include <cmath>

namespace bridge
{
juce::String userScript (bool standalone)
{
    juce::String script ("window.__VEXILUNE_PLATFORM='vst';");

    if (standalone)
        script << "window.__VEXILUNE_STANDALONE=1;";

    script << "document.addEventListener('keydown',function(e){if(e.key==='Escape'||e.key==='x'||e.key==='X')"
              "{if(window.__vexiluneVSTFsOn)window.__vexiluneFsExit=true;}});";
    return script;
}

juce::String formatNumber (double value)
{
    return juce::String (value);
}

void writeFrameScript (juce::String& script, const SpectrumBytes& spectrumBytes, double bpm, bool playing)
{
    script.clear();
    script.preallocateBytes ((size_t) frameScriptCapacity);

    script << "window.__vexiluneVSTData={fft:[";

    for (size_t bin = 0; bin < spectrumBytes.size(); bin += 2)
    {
        if (bin > 0)
            script << ",";

        script << (int) spectrumBytes[bin].load (std::memory_order_relaxed);
    }

    // A host that reports a non-finite tempo would otherwise make the whole script invalid.
    script << "],bpm:" << formatNumber (std::isfinite (bpm) ? bpm : 0.0)
           << ",playing:" << (playing ? "true" : "false") << "};";
}

juce::String echoPiece (const juce::String& parameterId, float value)
{
    return "window.__vexiluneVSTParam&&window.__vexiluneVSTParam('" + parameterId + "',"
         + formatNumber ((double) value) + ");";
}

const char* const queuePollScript =
    "(function(){var q=window.__vexiluneVSTQ;window.__vexiluneVSTQ=null;return q?JSON.stringify(q):'';})()";

const char* const exitPollScript =
    "(function(){var v=window.__vexiluneFsExit;window.__vexiluneFsExit=false;return !!v;})()";

const char* const readyPollScript = "(function(){return window.__vexiluneReady===true;})()";

juce::String setFullscreenScript (bool on)
{
    return on ? "window.__vexiluneSetFs&&window.__vexiluneSetFs(true);"
              : "window.__vexiluneSetFs&&window.__vexiluneSetFs(false);";
}
}
