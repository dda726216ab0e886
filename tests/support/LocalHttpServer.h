#pragma once

#include <juce_core/juce_core.h>

// A file server process on 127.0.0.1 serving one folder, for as long as this object lives; files
// with some suffixes make it misbehave as a hostile server would (see content-server.py).
class LocalHttpServer
{
public:
    explicit LocalHttpServer (const juce::File& folder)
    {
        const auto script = juce::File (__FILE__).getSiblingFile ("content-server.py");
        const juce::StringArray command { "/usr/bin/python3", "-u", script.getFullPathName(), folder.getFullPathName() };
        if (! process.start (command, juce::ChildProcess::wantStdOut))
            return;

        // "Serving HTTP on 127.0.0.1 port 41237 (http://127.0.0.1:41237/) ...", read a byte at a
        // time since the output stays open.
        juce::String banner;
        char byte = 0;
        while (! banner.endsWithChar ('\n') && process.readProcessOutput (&byte, 1) == 1)
            banner += juce::String::charToString ((juce::juce_wchar) (unsigned char) byte);
        port = banner.fromFirstOccurrenceOf (" port ", false, false).getIntValue();
    }

    ~LocalHttpServer() { process.kill(); }

    bool isRunning() const { return port > 0; }
    juce::String url (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (port) + path; }

private:
    juce::ChildProcess process;
    int port = 0;
};
