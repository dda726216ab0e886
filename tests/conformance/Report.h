// The table of checks that the suite prints: one row per check, a failure on stderr as it happens.
#pragma once

#include <juce_core/juce_core.h>

namespace conformance
{
// Records a check and returns whether it passed.
bool check (const juce::String& area, const juce::String& format, const juce::String& what, bool passed, const juce::String& detail = {});

// Records a fault outside this project's code: shown as KNOWN, not failing the run.
void note (const juce::String& area, const juce::String& format, const juce::String& what, const juce::String& detail);

// A signal that would end the run (a write into a closed pipe, a crash) first prints the thread's
// stack to stderr, after the last check that ended.
void reportFatalSignals();

void printTable();
bool anyCheckFailed();
}
