#include "web/BridgeScripts.h"

#include "web/PageGlobals.h"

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
    auto script = global (pageglobals::platform) + "='vst';";

    if (standalone)
        script << global (pageglobals::standalone) << "=1;";

    script << "document.addEventListener('keydown',function(e){if(e.key==='Escape'||e.key==='x'||e.key==='X')"
              "{if("
           << global (pageglobals::fullscreenShown) << ")" << global (pageglobals::fullscreenExit) << "=true;}});";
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

    script << "window." << pageglobals::frame << "={fft:[";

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
    static const auto call = global (pageglobals::echo) + "&&" + global (pageglobals::echo) + "('";
    return call + parameterId + "'," + formatNumber ((double) value) + ");";
}

const juce::String& queuePollScript()
{
    static const auto script = "(function(){var q=" + global (pageglobals::queue) + ";" + global (pageglobals::queue)
                               + "=null;return q?JSON.stringify(q):'';})()";
    return script;
}

const juce::String& exitPollScript()
{
    static const auto script = "(function(){var v=" + global (pageglobals::fullscreenExit) + ";" + global (pageglobals::fullscreenExit)
                               + "=false;return !!v;})()";
    return script;
}

const juce::String& readyPollScript()
{
    static const auto script = "(function(){return " + global (pageglobals::ready) + "===true;})()";
    return script;
}

juce::String setFullscreenScript (bool on)
{
    return global (pageglobals::setFullscreen) + "&&" + global (pageglobals::setFullscreen) + (on ? "(true);" : "(false);");
}
}
