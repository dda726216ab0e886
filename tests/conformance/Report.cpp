#include "Report.h"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <vector>

namespace conformance
{
namespace
{
    struct CheckResult
    {
        juce::String area, format, what;
        bool passed;
        juce::String detail;
        bool known = false; // a fault outside this project's code, shown but not failing the run
    };

    std::vector<CheckResult> results;

#if defined(__has_feature)
    #if __has_feature(address_sanitizer)
        #define VEXILUNE_ADDRESS_SANITIZER 1
    #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VEXILUNE_ADDRESS_SANITIZER)
    // the sanitizer reports crashes itself
    constexpr int fatalSignals[] { SIGPIPE };
#else
    constexpr int fatalSignals[] { SIGPIPE, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL };
#endif

    // Only what is safe in a signal handler: write, backtrace (loaded beforehand) and re-raising.
    void printStackAndEnd (int signal)
    {
        const char heading[] = "STOPPED by a fatal signal; its number and the stack of the thread that raised it:\n";
        [[maybe_unused]] auto written = write (STDERR_FILENO, heading, sizeof (heading) - 1);
        const char number[] { (char) ('0' + signal / 10), (char) ('0' + signal % 10), '\n' };
        written = write (STDERR_FILENO, number, sizeof (number));

        void* frames[64];
        backtrace_symbols_fd (frames, backtrace (frames, 64), STDERR_FILENO);

        std::signal (signal, SIG_DFL);
        raise (signal);
    }
}

void reportFatalSignals()
{
    void* frames[1];
    backtrace (frames, 1); // loads the unwinder now rather than inside a handler

    for (const auto signal : fatalSignals)
        std::signal (signal, printStackAndEnd);
}

bool check (const juce::String& area, const juce::String& format, const juce::String& what, bool passed, const juce::String& detail)
{
    results.push_back ({ area, format, what, passed, detail });
    // each check as it ends, unbuffered: a run that crashes still shows how far it got
    std::cerr << (passed ? "passed  [" : "FAILED  [") << area << " / " << format << "] " << what << ": " << detail << std::endl;
    return passed;
}

void note (const juce::String& area, const juce::String& format, const juce::String& what, const juce::String& detail)
{
    results.push_back ({ area, format, what, true, detail, true });
    std::cerr << "KNOWN   [" << area << " / " << format << "] " << what << ": " << detail << std::endl;
}

void printTable()
{
    size_t areaWidth = 4, formatWidth = 6, whatWidth = 5;
    for (const auto& r : results)
    {
        areaWidth = std::max (areaWidth, (size_t) r.area.length());
        formatWidth = std::max (formatWidth, (size_t) r.format.length());
        whatWidth = std::max (whatWidth, (size_t) r.what.length());
    }

    const auto cell = [] (const juce::String& text, size_t width) { return text.paddedRight (' ', (int) width); };
    std::cout << "\n"
              << cell ("Area", areaWidth) << " | " << cell ("Format", formatWidth) << " | "
              << cell ("Check", whatWidth) << " | Result | Detail\n"
              << juce::String::repeatedString ("-", (int) (areaWidth + formatWidth + whatWidth + 30)) << "\n";

    for (const auto& r : results)
        std::cout << cell (r.area, areaWidth) << " | " << cell (r.format, formatWidth) << " | " << cell (r.what, whatWidth)
                  << " | " << (r.known ? "KNOWN " : r.passed ? "pass  "
                                                             : "FAIL  ")
                  << " | " << r.detail << "\n";

    const auto failed = std::count_if (results.begin(), results.end(), [] (const auto& r) { return ! r.passed; });
    std::cout << "\n"
              << results.size() << " checks, " << failed << " failed\n"
              << std::flush;
}

bool anyCheckFailed()
{
    return std::any_of (results.begin(), results.end(), [] (const auto& r) { return ! r.passed; });
}
}
