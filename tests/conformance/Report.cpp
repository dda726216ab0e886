#include "Report.h"

#include <algorithm>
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
