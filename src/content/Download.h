#pragma once

#include <juce_core/juce_core.h>

// Fetches one file from the content server, with every limit that a hostile or broken server
// could otherwise push past: its size, the time it may take, and where redirects may lead.
struct DownloadLimits
{
    juce::int64 maxBytes = 0;
    int connectionTimeoutMs = 8000;
    juce::RelativeTime deadline = juce::RelativeTime::minutes (5);
    int maxRedirects = 3;
};

struct Download
{
    enum class Outcome
    {
        complete,
        noStream,
        redirectRefused,
        tooLarge,
        tooSlow
    };

    Outcome outcome = Outcome::noStream;
    juce::MemoryBlock data;
};

Download download (const juce::URL& url, const DownloadLimits& limits);

// True for https URLs, and for http ones that stay on this machine.
bool isAllowedContentUrl (const juce::URL& url);

// True when a redirect from one content URL to another keeps the request as safe as it was:
// the target is an allowed content URL, and an https request stays https.
bool isAllowedRedirect (const juce::URL& from, const juce::URL& to);
