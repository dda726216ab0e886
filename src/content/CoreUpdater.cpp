#include "content/CoreUpdater.h"

#include "content/ContentStore.h"
#include "content/ModulePin.h"
#include "content/SafeUnzip.h"
#include "content/VersionRules.h"

#include <juce_cryptography/juce_cryptography.h>

std::atomic<bool> coreUpdaterLaunched { false };

namespace
{
constexpr int minimumBundleBytes = 1024;
constexpr size_t maximumBundleBytes = (size_t) 256 * 1024 * 1024;
constexpr int maximumVersionLength = 64;

std::unique_ptr<juce::InputStream> openStream (const juce::URL& url, int connectionTimeoutMs)
{
    return url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                      .withConnectionTimeoutMs (connectionTimeoutMs));
}

bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

// The host part of an http(s) URL, without user information and port.
juce::String hostOf (const juce::URL& url)
{
    auto authority = url.toString (false).fromFirstOccurrenceOf ("://", false, false)
                                         .upToFirstOccurrenceOf ("/", false, false)
                                         .fromLastOccurrenceOf ("@", false, false);

    if (authority.startsWithChar ('['))
        return authority.upToFirstOccurrenceOf ("]", true, false);

    return authority.upToFirstOccurrenceOf (":", false, false);
}
}

bool isAllowedContentUrl (const juce::URL& url)
{
    const auto scheme = url.getScheme();

    return scheme == "https" || (scheme == "http" && isLoopbackHost (hostOf (url).toLowerCase()));
}

void appendUpdateLog (const juce::File& logFile, const juce::String& message)
{
    logFile.appendText (juce::Time::getCurrentTime().toISO8601 (true) + " " + message + "\n", false, false, "\r\n");
}

void startCoreUpdaterOnce()
{
    if (coreUpdaterLaunched.exchange (true))
        return;

    pinThisModule();
    juce::Thread::launch ([] { runCoreUpdate(); });
}

void runCoreUpdate()
{
    runCoreUpdate (juce::URL (VEXILUNE_MANIFEST_URL), packsFolder());
}

void runCoreUpdate (const juce::URL& manifestEndpoint, const juce::File& packs)
{
    packs.createDirectory();
    const auto logFile = packs.getChildFile ("update.log");
    const auto log = [&logFile] (const juce::String& message) { appendUpdateLog (logFile, message); };

    log ("update check start");

    if (! isAllowedContentUrl (manifestEndpoint))
        return log ("manifest: not https");

    const auto manifestStream = openStream (manifestEndpoint, 8000);
    if (manifestStream == nullptr)
        return log ("manifest: no stream");

    const auto manifest = juce::JSON::parse (manifestStream->readEntireStreamAsString());
    const auto* packsArray = manifest.getProperty ("packs", {}).getArray();
    if (packsArray == nullptr)
        return log ("manifest: no packs array");

    juce::var coreEntry;
    for (const auto& entry : *packsArray)
        if (entry.isObject() && entry.getProperty ("id", {}).toString() == "core")
            coreEntry = entry;

    const auto version = coreEntry.getProperty ("version", {}).toString();
    const auto bundleUrl = coreEntry.getProperty ("bundleUrl", {}).toString();
    const auto sha256 = coreEntry.getProperty ("sha256", {}).toString();

    if (version.isEmpty() || bundleUrl.isEmpty())
        return log ("manifest: no core bundle");

    // The version names a folder below the packs folder.
    if (! isPlainFolderNamePart (version) || version.length() > maximumVersionLength)
        return log ("manifest: bad version " + version);

    log ("manifest offers " + version);

    const auto installedVersion = readJsonObject (packs.getChildFile ("state.json")).getProperty ("version", {}).toString();
    if (installedVersion.isNotEmpty() && compareVersions (installedVersion, version) >= 0)
        return log ("already at " + installedVersion);

    const juce::URL bundle (bundleUrl);
    if (! isAllowedContentUrl (bundle))
        return log ("bundle: not https");

    const auto bundleStream = openStream (bundle, 15000);
    if (bundleStream == nullptr)
        return log ("bundle: no stream");

    juce::MemoryBlock data;
    if (bundleStream->getTotalLength() > (juce::int64) maximumBundleBytes
        || bundleStream->readIntoMemoryBlock (data, (juce::int64) maximumBundleBytes + 1) > maximumBundleBytes)
        return log ("bundle: too large");

    if (data.getSize() < (size_t) minimumBundleBytes)
        return log ("bundle: too small " + juce::String ((juce::int64) data.getSize()));

    log ("downloaded " + juce::String ((juce::int64) data.getSize()) + " bytes");

    if (sha256.isNotEmpty())
    {
        const auto digest = juce::SHA256 (data.getData(), data.getSize()).toHexString();
        if (! digest.equalsIgnoreCase (sha256))
            return log ("sha256 mismatch: " + digest);
    }

    const auto finalFolder = packs.getChildFile ("core-" + version);
    const auto stagingFolder = packs.getChildFile ("core-" + version + ".tmp-" + juce::String (juce::Time::currentTimeMillis()));
    stagingFolder.createDirectory();

    const auto unpacked = unzipInside (data, stagingFolder);
    if (unpacked.failed() || ! stagingFolder.getChildFile ("index.html").existsAsFile())
    {
        stagingFolder.deleteRecursively();
        return log ("unzip failed");
    }

    finalFolder.deleteRecursively();
    if (! stagingFolder.moveFileTo (finalFolder))
    {
        stagingFolder.deleteRecursively();
        return log ("move failed");
    }

    juce::DynamicObject::Ptr record (new juce::DynamicObject());
    record->setProperty ("id", "core");
    record->setProperty ("version", version);
    record->setProperty ("installedAt", juce::Time::currentTimeMillis());
    packs.getChildFile ("state.json").replaceWithText (juce::JSON::toString (juce::var (record.get()), false, 15),
                                                      false, false, "\r\n");

    for (const auto& folder : packs.findChildFiles (juce::File::findDirectories, false, "*"))
        if (folder.getFileName() != finalFolder.getFileName())
            folder.deleteRecursively();

    log ("staged " + version + " - applies on next open");
}
