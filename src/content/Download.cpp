#include "content/Download.h"

namespace
{
bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

// The host part of an http(s) URL, without user information and port.
juce::String hostOf (const juce::URL& url)
{
    auto authority = url.toString (false).fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("@", false, false);

    if (authority.startsWithChar ('['))
        return authority.upToFirstOccurrenceOf ("]", true, false);

    return authority.upToFirstOccurrenceOf (":", false, false);
}

bool isRedirectStatus (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A Location header may be relative to the URL that answered with it.
juce::URL resolveLocation (const juce::URL& base, const juce::String& location)
{
    if (location.contains ("://"))
        return juce::URL (location);

    const auto text = base.toString (false);
    const auto origin = text.upToFirstOccurrenceOf ("://", true, false)
                        + text.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);

    if (location.startsWithChar ('/'))
        return juce::URL (origin + location);

    return juce::URL (text.upToLastOccurrenceOf ("/", true, false) + location);
}

Download::Outcome readWithin (juce::InputStream& in, const DownloadLimits& limits, juce::Time deadline, juce::MemoryBlock& data)
{
    // A server may announce any length; nothing is reserved for it.
    if (in.getTotalLength() > limits.maxBytes)
        return Download::Outcome::tooLarge;

    juce::MemoryOutputStream out (data, false);
    juce::HeapBlock<char> buffer (16384);

    for (;;)
    {
        // The connection's own time-out only ends a transfer slower than 100 bytes a second;
        // the deadline ends one that trickles just above that.
        if (juce::Time::getCurrentTime() > deadline)
            return Download::Outcome::tooSlow;

        const auto bytesRead = in.read (buffer.get(), 16384);
        if (bytesRead <= 0)
            break;

        if ((juce::int64) out.getDataSize() + bytesRead > limits.maxBytes)
            return Download::Outcome::tooLarge;

        out.write (buffer.get(), (size_t) bytesRead);
    }

    out.flush();
    return Download::Outcome::complete;
}
}

bool isAllowedContentUrl (const juce::URL& url)
{
    const auto scheme = url.getScheme();

    return scheme == "https" || (scheme == "http" && isLoopbackHost (hostOf (url).toLowerCase()));
}

bool isAllowedRedirect (const juce::URL& from, const juce::URL& to)
{
    return isAllowedContentUrl (to) && (from.getScheme() != "https" || to.getScheme() == "https");
}

Download download (const juce::URL& url, const DownloadLimits& limits)
{
    Download result;
    const auto deadline = juce::Time::getCurrentTime() + limits.deadline;
    auto current = url;

    // Redirects are followed here rather than by the network layer, so that each target is
    // checked before anything is sent to it.
    for (int redirects = 0;; ++redirects)
    {
        int status = 0;
        juce::StringPairArray headers;
        const auto stream = current.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                           .withConnectionTimeoutMs (limits.connectionTimeoutMs)
                                                           .withNumRedirectsToFollow (0)
                                                           .withStatusCode (&status)
                                                           .withResponseHeaders (&headers));
        if (stream == nullptr)
            return result;

        if (! isRedirectStatus (status))
        {
            result.outcome = readWithin (*stream, limits, deadline, result.data);
            if (result.outcome != Download::Outcome::complete)
                result.data.reset();
            return result;
        }

        const auto target = resolveLocation (current, headers.getValue ("Location", {}));
        if (redirects >= limits.maxRedirects || ! isAllowedRedirect (current, target))
        {
            result.outcome = Download::Outcome::redirectRefused;
            return result;
        }

        current = target;
    }
}
