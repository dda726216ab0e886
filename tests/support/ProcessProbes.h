// What the suite and the web-host benchmark read off this process: its browser processes, its
// open files, how often a file is opened, and the updater's log.
#pragma once

#include <juce_core/juce_core.h>

#include <set>

namespace conformance
{
// The browser subprocesses this process started, one per living web host.
std::set<int> webProcesses();

int openFileDescriptors();

// Counts how often a file is opened, by anyone in this process or its children.
class OpenCounter
{
public:
    explicit OpenCounter (const juce::File& file);
    ~OpenCounter();

    // Opens since the counter was made.
    int count();

private:
    int fd = -1;
    int opens = 0;

    JUCE_DECLARE_NON_COPYABLE (OpenCounter)
};

// The update log in the user's application data.
juce::File updateLog();

// The lines of a file that contain a text.
int countLines (const juce::File& file, const juce::String& text);
}
