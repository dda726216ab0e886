#include "Checks.h"
#include "Report.h"
#include "XDisplayProbe.h"
#include "support/MessagePump.h"
#include "support/ProcessProbes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

namespace conformance
{
namespace
{
    // Ends the run with a failure when a step does not come back in time: a hang is what it checks.
    class Watchdog
    {
    public:
        Watchdog (juce::String whatIn, int seconds, std::set<int> processesToKillIn)
            : what (std::move (whatIn)),
              processesToKill (std::move (processesToKillIn)),
              thread ([this, seconds] {
              std::unique_lock lock (mutex);
              if (! woken.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
              {
                  std::cerr << "FAILED  " << what << ": no return within " << seconds << " s" << std::endl;
                  for (const auto pid : processesToKill)
                      kill (pid, SIGKILL);
                  _exit (1);
              } })
        {
        }

        ~Watchdog()
        {
            {
                const std::scoped_lock lock (mutex);
                done = true;
            }
            woken.notify_one();
            thread.join();
        }

    private:
        juce::String what;
        std::set<int> processesToKill;
        std::mutex mutex;
        std::condition_variable woken;
        bool done = false;
        std::thread thread;
    };
}

void checkEditor (Bundle& bundle, int cycles)
{
    const juce::String area = "editor";
    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, "instantiates", instance != nullptr))
        return;

    instance->prepareToPlay (48000.0, 256);
    OpenCounter pageOpens (bundle.pageIndex);
    const auto before = webProcesses();
    {
        AudioThread audio ({ instance.get() }, 2, 256);
        std::set<int> seen;
        int openFailures = 0;
        for (int i = 0; i < cycles; ++i)
        {
            OpenEditor window (*instance);
            openFailures += window.editor == nullptr ? 1 : 0;
            if (i == 0)
                pumpMessagesUntil ([&] { return webProcesses().size() > before.size() && pageOpens.count() > 0; },
                                   30000);
            pumpMessagesFor (40);
            for (auto pid : webProcesses())
                if (before.count (pid) == 0)
                    seen.insert (pid);
        }
        pumpMessagesFor (200);
        const auto loads = pageOpens.count();
        audio.stop();

        check (area, bundle.name, "open and close " + juce::String (cycles) + " times while audio runs", openFailures == 0 && audio.mismatches == 0, juce::String (audio.blocks.load()) + " blocks meanwhile");
        check (area, bundle.name, "one web host throughout", seen.size() == 1, juce::String ((int) seen.size()) + " browser processes seen");
        check (area, bundle.name, "the page is loaded once and kept", loads == 1, "index.html served " + juce::String (loads) + " times");
    }

    if (bundle.negotiatesLayouts)
    {
        OpenEditor window (*instance);
        pumpMessagesFor (200);
        struct SizeCase
        {
            int w, h;
        };
        const SizeCase sizes[] { { 640, 386 }, { 8192, 8192 }, { 639, 385 }, { 100, 50 }, { 9000, 9000 }, { 20000, 300 }, { 1024, 666 } };
        juce::String readBack;
        bool allWithin = true;
        for (const auto& s : sizes)
        {
            window.editor->setSize (s.w, s.h);
            pumpMessagesFor (150);
            const auto w = window.editor->getWidth(), h = window.editor->getHeight();
            readBack << s.w << "x" << s.h << "->" << w << "x" << h << " ";
            allWithin = allWithin && w >= 640 && h >= 386 && w <= 8192 && h <= 8192;
        }
        check (area, bundle.name, "resize to the limits and beyond stays within 640x386..8192x8192", allWithin, readBack.trim());
    }

    instance->releaseResources();
}

void checkDestroyWithEditorOpen (Bundle& bundle, Ending ending)
{
    const juce::String area = "editor";
    const juce::String what = ending == Ending::fullscreen       ? "destroy with the editor in fullscreen"
                              : ending == Ending::browserStopped ? "destroy with its browser process stopped"
                              : ending == Ending::browserKilled  ? "destroy after its browser process was killed"
                                                                 : "destroy with the editor open";
    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, what + ": instantiates", instance != nullptr))
        return;

    instance->prepareToPlay (48000.0, 256);
    AudioThread audio ({ instance.get() }, 2, 256);
    const auto before = webProcesses();
    auto window = std::make_unique<OpenEditor> (*instance);
    if (! check (area, bundle.name, what + ": editor opens", window->editor != nullptr))
        return;

    pumpMessagesUntil ([&] { return webProcesses().size() > before.size(); },
                       30000);
    pumpMessagesFor (1500);

    if (ending == Ending::fullscreen)
    {
        const auto coveringBefore = xprobe::countScreenCoveringWindows();
        const auto w = window->editor->getWidth(), h = window->editor->getHeight();
        // The bar along the bottom ends with the FULLSCREEN button.
        xprobe::clickAt (w - 6 - 65, h - 13);
        const auto entered = pumpMessagesUntil ([&] { return xprobe::countScreenCoveringWindows() > coveringBefore; },
                                                10000);
        check (area, bundle.name, "FULLSCREEN button opens a window over the whole screen", entered, juce::String (xprobe::countScreenCoveringWindows()) + " covering windows on " + juce::String (xprobe::describe()));
    }

    std::set<int> stopped;
    if (ending == Ending::browserStopped || ending == Ending::browserKilled)
    {
        // A browser that hangs never reads the request to quit; one that crashed leaves the
        // plug-in writing into a pipe that nobody reads.
        const auto now = webProcesses();
        std::set_difference (now.begin(), now.end(), before.begin(), before.end(), std::inserter (stopped, stopped.end()));
        for (const auto pid : stopped)
            kill (pid, ending == Ending::browserStopped ? SIGSTOP : SIGKILL);
    }

    {
        const Watchdog watchdog ("[" + area + " / " + bundle.name + "] " + what, 30, stopped);
        // The host's message thread keeps running while the browser does not answer (the
        // plug-in keeps feeding it frames meanwhile).
        if (! stopped.empty())
            pumpMessagesFor (4000);

        // A DAW removing a track: the window and the plug-in go in one go.
        audio.stop();
        window.reset();
        instance.reset();
    }

    const auto gone = pumpMessagesUntil ([&] { return webProcesses() == before; },
                                         20000);
    pumpMessagesFor (300);
    check (area, bundle.name, what + ": browser process ends", gone);
    check (area, bundle.name, what + ": no window is left over the screen", xprobe::countScreenCoveringWindows() == 0, juce::String (xprobe::countScreenCoveringWindows()) + " covering windows");
}
}
