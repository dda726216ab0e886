// Loads the built VST3 and LV2 bundles through the framework's own plug-in hosting, as a DAW
// does, and checks what a host relies on. Prints a table of every check and exits non-zero
// when any of them failed. Runs on an X display (scripts/with-display.sh). Arguments pick the
// parts: scan processing parameters state instances editor (all without arguments).

#include "Checks.h"
#include "Report.h"
#include "XDisplayProbe.h"
#include "support/ProcessProbes.h"

#include <cstdlib>

using namespace conformance;

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    reportFatalSignals();

    // The plug-in keeps its packs and its update log in the user's application data: a fresh
    // folder for every run, so that the log holds this process's attempts only.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vexilune-conformance", "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int exitCode = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        const auto haveDisplay = xprobe::open();
        if (haveDisplay)
            xprobe::installTolerantErrorHandler();
        check ("setup", "-", "X display with XTEST", haveDisplay, haveDisplay ? xprobe::describe() : juce::String ("run through scripts/with-display.sh"));

        auto bundles = builtBundles();
        for (auto& bundle : bundles)
            check ("setup", bundle.name, "bundle built", bundle.path.isDirectory() && bundle.pageIndex.existsAsFile(), bundle.path.getFullPathName());

        const auto wanted = [&] (const char* name) { return args.isEmpty() || args.contains (name); };
        for (auto& bundle : bundles)
        {
            if (wanted ("scan"))
                checkScan (bundle);
            if (wanted ("processing"))
                checkProcessing (bundle);
            if (wanted ("parameters"))
                checkParameters (bundle);
            if (wanted ("state"))
            {
                checkState (bundle);
                checkSwitches (bundle);
            }
        }

        if (haveDisplay)
        {
            auto& vst3 = bundles[0];
            auto& lv2 = bundles[1];
            if (wanted ("instances"))
                checkManyInstances (vst3);
            if (wanted ("editor"))
            {
                checkEditor (vst3, 50);
                checkDestroyWithEditorOpen (vst3, Ending::editorOpen);
                checkDestroyWithEditorOpen (vst3, Ending::fullscreen);
                checkDestroyWithEditorOpen (vst3, Ending::browserStopped);
                checkDestroyWithEditorOpen (vst3, Ending::browserKilled);
                checkEditor (lv2, 10);
                checkDestroyWithEditorOpen (lv2, Ending::editorOpen);
            }
            if (wanted ("instances") && wanted ("editor"))
            {
                // The VST3 and LV2 modules are separate binaries, each with its own updater.
                const auto attempts = countLines (updateLog(), "update check start");
                check ("16 instances", "VST3+LV2", "one updater attempt per loaded module", attempts == 2, juce::String (attempts) + " attempts");
            }
        }
        if (xprobe::errorCount() > 0)
            note ("editor", "-", "X errors tolerated, as a DAW's handler does", juce::String (xprobe::errorCount()) + ", first " + juce::String (xprobe::firstError()));
        xprobe::close();

        printTable();
        exitCode = anyCheckFailed() ? 1 : 0;
    }

    home.deleteRecursively();
    return exitCode;
}
