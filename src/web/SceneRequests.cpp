#include "web/SceneRequests.h"

#include "PageContract.h"
#include "util/WellFormedUtf8.h"
#include "web/RequestPath.h"
#include "web/ResourceProvider.h"

#include <fstream>

namespace scenerequests
{
namespace
{
    juce::WebBrowserComponent::Resource jsonResource (const std::string& json)
    {
        const auto* bytes = reinterpret_cast<const std::byte*> (json.data());
        return { std::vector<std::byte> (bytes, bytes + json.size()), "application/json" };
    }

    std::optional<juce::WebBrowserComponent::Resource> readServed (const sceneindex::ServedFile& served, const juce::String& key)
    {
        // The file may have been replaced by a link, or grown, since the scan listed it.
        const auto real = scenescan::realLocation (served.real);

        if (! real || ! scenescan::isInside (*real, served.realRoot))
            return std::nullopt;

        const auto read = scenescan::readSteadily (*real, served.maxBytes);

        if (read.outcome != scenescan::Read::Outcome::read)
            return std::nullopt;

        const auto* bytes = reinterpret_cast<const std::byte*> (read.bytes.data());
        return juce::WebBrowserComponent::Resource { std::vector<std::byte> (bytes, bytes + read.bytes.size()),
                                                     mimeTypeForExtension ("." + key.fromLastOccurrenceOf (".", false, false).toLowerCase()) };
    }
}

bool isSceneRequest (const juce::String& requestPath)
{
    return requestPath.startsWith (pagecontract::scenesOnDisk);
}

std::optional<juce::String> requestedKey (const juce::String& requestPath)
{
    if (! isSceneRequest (requestPath) || requestPath.getNumBytesAsUTF8() > (size_t) maxRequestBytes || ! isWellFormedUtf8 (requestPath))
        return std::nullopt;

    return decodedRequestPath (requestPath.substring ((int) std::string_view (pagecontract::scenesOnDisk).size())
                                   .upToFirstOccurrenceOf ("?", false, false));
}

std::optional<juce::WebBrowserComponent::Resource> serve (const SceneWatcher::Published& published, const juce::String& requestPath)
{
    const auto key = requestedKey (requestPath);

    if (! key)
        return std::nullopt;

    if (*key == "index.json")
        return jsonResource (published.json);

    if (*key == "version.json")
        return jsonResource ("{\"version\":" + std::to_string (published.version) + "}");

    const auto served = published.served.find (*key);

    if (served == published.served.end())
        return std::nullopt;

    return readServed (served->second, *key);
}
}
