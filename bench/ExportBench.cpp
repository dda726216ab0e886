#include "audio/VexiluneProcessor.h"
#include "support/ExportDriver.h"
#include "support/TempFolder.h"
#include "web/VexiluneWebHost.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <map>

// Video export speed in the plug-in's own WebKit view: the built page exports a track with a
// beat at 1280x720 and 1920x1080, 30 fps, through the save path into a temporary folder
// (BENCH_EXPORT_SECONDS of track, 10 by default; BENCH_EXPORT_SIZES=1280x720 for one size).
// Prints the speed as a multiple of real time, the share of time spent drawing frames, and
// the peak resident memory of the browser's web process during the export, and its lowest and
// highest value over every BENCH_EXPORT_REPORT_SECONDS (60) while the export runs.
namespace
{
// Resident memory (kB) of the WebKit processes that this process started (through any helper).
long webProcessKilobytes()
{
    struct Process
    {
        juce::String parent;
        juce::String name;
        long kilobytes = 0;
    };
    std::map<juce::String, Process> processes;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto status = entry.getFile().getChildFile ("status").loadFileAsString();
        const auto field = [&status] (const char* name) { return status.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\n", false, false).trim(); };
        processes[entry.getFile().getFileName()] = { field ("PPid:"), field ("Name:"), field ("VmRSS:").getLargeIntValue() };
    }

    const auto self = juce::String (getpid());
    long total = 0;
    for (const auto& [pid, process] : processes)
    {
        if (! process.name.startsWith ("WebKit"))
            continue;
        for (auto parent = process.parent; processes.count (parent) != 0 && parent != "0"; parent = processes[parent].parent)
            if (parent == self)
            {
                total += process.kilobytes;
                break;
            }
    }
    return total;
}

void exportOnce (int seconds, int width, int height, std::chrono::seconds reportEvery)
{
    TempFolder folder;
    auto processor = std::make_unique<VexiluneProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    auto& host = *processor->getOrCreateWebHost();
    const auto target = folder.root.getChildFile ("bench.webm");
    host.videoExport.chooseFile = [target] (const juce::File&, std::function<void (const juce::File&)> onChosen) { onChosen (target); };

    if (! exportdriver::waitForPage (*host.browser))
    {
        std::printf ("the built page did not load\n");
        return;
    }

    const auto start = std::chrono::steady_clock::now();
    evaluateInPage (*host.browser, exportdriver::startScript (seconds, 0.5, width, height));
    long peakKilobytes = 0;
    long lowSinceReport = std::numeric_limits<long>::max(), highSinceReport = 0;
    auto nextReport = start + reportEvery;
    const auto outcome = exportdriver::waitForOutcome (*host.browser, 4 * 3600 * 1000, [&] {
        const auto kilobytes = webProcessKilobytes();
        peakKilobytes = juce::jmax (peakKilobytes, kilobytes);
        lowSinceReport = juce::jmin (lowSinceReport, kilobytes);
        highSinceReport = juce::jmax (highSinceReport, kilobytes);
        if (std::chrono::steady_clock::now() < nextReport)
            return;
        nextReport += reportEvery;
        // the memory over the export's course, lowest and highest since the last report: the
        // collector's rise and fall shows as the spread, a leak as lows that keep climbing
        const auto progress = juce::JSON::parse (evaluateInPage (*host.browser, "JSON.stringify(window.__vexiluneTest.exportProgress())").value_or ("{}").toString());
        std::printf ("  frame %d of %d: web process RSS %ld-%ld MiB\n", (int) progress["framesDone"], (int) progress["frameCount"], lowSinceReport / 1024, highSinceReport / 1024);
        lowSinceReport = std::numeric_limits<long>::max();
        highSinceReport = 0;
        std::fflush (stdout);
    });
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const auto progress = evaluateInPage (*host.browser, "JSON.stringify(window.__vexiluneTest.exportProgress())").value_or ("{}");
    const auto parsed = juce::JSON::parse (progress.toString());

    std::printf ("%dx%d, %d s: %.3fx real time over the whole export (%.1f s), %.3fx while rendering, drawing %.0f %% of the time; %.1f MiB; peak web process RSS %ld MiB; %s\n",
                 width,
                 height,
                 seconds,
                 seconds / elapsed,
                 elapsed,
                 (double) parsed["speed"],
                 100.0 * (double) parsed["renderShare"],
                 (double) target.getSize() / (1 << 20),
                 peakKilobytes / 1024,
                 outcome.toRawUTF8());

    processor->editorBeingDeleted (editor.get());
    editor.reset();
}
}

extern "C" __attribute__ ((visibility ("default"))) int vexiluneRunModule (int, char**)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto seconds = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("BENCH_EXPORT_SECONDS", "10").getIntValue());
    const auto sizes = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("BENCH_EXPORT_SIZES", "1280x720,1920x1080"), ",", "");
    const std::chrono::seconds reportEvery (juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("BENCH_EXPORT_REPORT_SECONDS", "60").getIntValue()));
    std::printf ("== video export in the embedded WebKit view, 30 fps\n");
    for (const auto& size : sizes)
        exportOnce (seconds, size.upToFirstOccurrenceOf ("x", false, false).getIntValue(), size.fromFirstOccurrenceOf ("x", false, false).getIntValue(), reportEvery);
    return 0;
}
