#include "content/CoreUpdater.h"

#include "content/ContentStore.h"
#include "content/PacksLock.h"
#include "content/PacksRecord.h"
#include "content/ReleaseSignature.h"
#include "content/VersionRules.h"
#include "util/BoundedJson.h"
#include "util/ModulePin.h"

#include <juce_cryptography/juce_cryptography.h>

#include <optional>

std::atomic<bool> coreUpdaterLaunched { false };

namespace
{
constexpr int minimumBundleBytes = 1024;
constexpr int maximumVersionLength = 64;
constexpr int recordLockTimeoutMs = 10000;

// The core entry of a manifest, as the server describes it.
struct CoreOffer
{
    SignedRelease release;
    juce::String bundleUrl, signature;
};

// One attempt's context: where it logs, and what it was given.
struct Attempt
{
    const UpdaterSettings& settings;
    juce::File logFile = settings.packs.getChildFile ("update.log");

    void log (const juce::String& message) const { appendUpdateLog (logFile, message); }

    // Logs why a download did not complete, as "<what>: <why>"; true when it did.
    bool completed (const Download& result, const juce::String& what) const
    {
        switch (result.outcome)
        {
            case Download::Outcome::complete:
                return true;
            case Download::Outcome::noStream:
                log (what + ": no stream");
                break;
            case Download::Outcome::redirectRefused:
                log (what + ": redirect refused");
                break;
            case Download::Outcome::tooLarge:
                log (what + ": too large");
                break;
            case Download::Outcome::tooSlow:
                log (what + ": too slow");
                break;
        }
        return false;
    }
};

// Fetches and reads the manifest; the core entry, or nothing when the attempt ends here.
std::optional<CoreOffer> readManifest (const Attempt& attempt)
{
    if (! isAllowedContentUrl (attempt.settings.manifestEndpoint))
        return attempt.log ("manifest: not https"), std::nullopt;

    const auto fetched = download (attempt.settings.manifestEndpoint, attempt.settings.manifestLimits);
    if (! attempt.completed (fetched, "manifest"))
        return std::nullopt;

    const auto text = fetched.data.toString();
    if (boundedjson::nestingDepth (text) > boundedjson::maximumDepth)
        return attempt.log ("manifest: nested too deep"), std::nullopt;

    const auto manifest = boundedjson::parse (text);
    const auto* packsArray = manifest.getProperty ("packs", {}).getArray();
    if (packsArray == nullptr)
        return attempt.log ("manifest: no packs array"), std::nullopt;

    juce::var entry;
    for (const auto& candidate : *packsArray)
        if (candidate.isObject() && candidate.getProperty ("id", {}).toString() == "core")
            entry = candidate;

    CoreOffer offer;
    offer.release.id = "core";
    offer.release.version = entry.getProperty ("version", {}).toString();
    offer.release.sha256 = entry.getProperty ("sha256", {}).toString();
    offer.release.size = entry.getProperty ("size", {}).isInt() || entry.getProperty ("size", {}).isInt64()
                             ? (juce::int64) entry.getProperty ("size", {})
                             : -1;
    offer.release.releasedAt = entry.getProperty ("releasedAt", {}).isInt() || entry.getProperty ("releasedAt", {}).isInt64()
                                   ? (juce::int64) entry.getProperty ("releasedAt", {})
                                   : -1;
    offer.bundleUrl = entry.getProperty ("bundleUrl", {}).toString();
    offer.signature = entry.getProperty ("signature", {}).toString();

    if (offer.release.version.isEmpty() || offer.bundleUrl.isEmpty())
        return attempt.log ("manifest: no core bundle"), std::nullopt;

    // The version names a folder below the packs folder.
    if (! isPlainFolderNamePart (offer.release.version) || offer.release.version.length() > maximumVersionLength)
        return attempt.log ("manifest: bad version " + offer.release.version), std::nullopt;

    return offer;
}

// Whether the offer is newer than what is here, not known to fail, and signed by a trusted key.
bool isWanted (const Attempt& attempt, const CoreOffer& offer, const PacksRecord& record)
{
    const auto& version = offer.release.version;

    for (const auto& current : { record.version, attempt.settings.shippedVersion })
        if (current.isNotEmpty() && compareVersions (current, version) >= 0)
            return attempt.log ("already at " + current), false;

    if (record.isBad (version))
        return attempt.log ("manifest: " + version + " failed to start before"), false;

    if (attempt.settings.trustedKeys.isEmpty())
        return attempt.log ("manifest: this build trusts no release key"), false;

    if (offer.release.size < minimumBundleBytes)
        return attempt.log ("manifest: bad size"), false;

    if (offer.release.sha256.length() != 64 || ! offer.release.sha256.containsOnly ("0123456789abcdefABCDEF"))
        return attempt.log ("manifest: bad digest"), false;

    if (offer.release.releasedAt <= 0)
        return attempt.log ("manifest: bad release time"), false;

    if (! isSignedByOneOf (offer.release, offer.signature, attempt.settings.trustedKeys))
        return attempt.log ("manifest: bad signature"), false;

    if (offer.release.releasedAt < record.releasedAt)
        return attempt.log ("manifest: release older than accepted"), false;

    return true;
}

// Downloads the bundle and checks it against the signed size and digest.
std::optional<juce::MemoryBlock> fetchBundle (const Attempt& attempt, const CoreOffer& offer)
{
    const juce::URL bundleUrl (offer.bundleUrl);
    if (! isAllowedContentUrl (bundleUrl))
        return attempt.log ("bundle: not https"), std::nullopt;

    auto limits = attempt.settings.bundleLimits;
    limits.maxBytes = juce::jmin (limits.maxBytes, offer.release.size);

    auto fetched = download (bundleUrl, limits);
    if (! attempt.completed (fetched, "bundle"))
        return std::nullopt;

    const auto size = (juce::int64) fetched.data.getSize();
    if (size < minimumBundleBytes)
        return attempt.log ("bundle: too small " + juce::String (size)), std::nullopt;

    attempt.log ("downloaded " + juce::String (size) + " bytes");

    if (size != offer.release.size)
        return attempt.log ("bundle: size mismatch " + juce::String (size)), std::nullopt;

    const auto digest = juce::SHA256 (fetched.data.getData(), fetched.data.getSize()).toHexString();
    if (! digest.equalsIgnoreCase (offer.release.sha256))
        return attempt.log ("sha256 mismatch: " + digest), std::nullopt;

    return std::move (fetched.data);
}

// Unpacks into a fresh staging folder, checks what arrived and moves it into place.
bool stage (const Attempt& attempt, const CoreOffer& offer, const juce::MemoryBlock& bundle, const juce::File& finalFolder)
{
    const auto& version = offer.release.version;
    const auto staging = finalFolder.getSiblingFile (finalFolder.getFileName() + ".tmp-" + juce::String (juce::Time::currentTimeMillis()));
    staging.deleteRecursively();
    staging.createDirectory();

    if (unzipInside (bundle, staging, attempt.settings.unzipLimits).failed() || ! staging.getChildFile ("index.html").existsAsFile())
    {
        staging.deleteRecursively();
        return attempt.log ("unzip failed"), false;
    }

    // A signed manifest must not be able to install another release's bundle under its version.
    if (const auto stamped = stampedVersion (staging); stamped != version)
    {
        staging.deleteRecursively();
        return attempt.log ("bundle: version mismatch " + stamped), false;
    }

    finalFolder.deleteRecursively();
    if (! staging.moveFileTo (finalFolder))
    {
        staging.deleteRecursively();
        return attempt.log ("move failed"), false;
    }

    return true;
}

void runAttempt (const Attempt& attempt)
{
    const auto& packs = attempt.settings.packs;
    attempt.log ("update check start");

    const auto offer = readManifest (attempt);
    if (! offer)
        return;

    const auto& version = offer->release.version;
    attempt.log ("manifest offers " + version);

    // One attempt at a time per packs folder, across processes and modules: another attempt's
    // staging folder is never removed from under it.
    const PacksLock updateLock (packs.getChildFile ("update.lock"), 0);
    if (! updateLock.isLocked())
        return attempt.log ("update: another attempt is running");

    if (! isWanted (attempt, *offer, packsrecord::read (packs)))
        return;

    const auto bundle = fetchBundle (attempt, *offer);
    if (! bundle)
        return;

    const auto finalFolder = packs.getChildFile ("core-" + version);
    if (! stage (attempt, *offer, *bundle, finalFolder))
        return;

    const auto recorded = packsrecord::change (packs, recordLockTimeoutMs, [&offer] (PacksRecord& record) {
        record.id = "core";
        record.version = offer->release.version;
        record.installedAt = juce::Time::currentTimeMillis();
        record.releasedAt = offer->release.releasedAt;
        record.proven = false;
    });

    // Without the record the previous copy stays the current one, so it must stay on disk.
    if (! recorded)
        return attempt.log ("record failed");

    for (const auto& folder : packs.findChildFiles (juce::File::findDirectories, false, "*"))
        if (folder.getFileName() != finalFolder.getFileName())
            folder.deleteRecursively();

    attempt.log ("staged " + version + " - applies on next open");
}
}

void appendUpdateLog (const juce::File& logFile, const juce::String& message)
{
    logFile.appendText (juce::Time::getCurrentTime().toISO8601 (true) + " " + message + "\n", false, false, "\r\n");
}

UpdaterSettings builtInUpdaterSettings()
{
    UpdaterSettings settings;
    settings.manifestEndpoint = juce::URL (VEXILUNE_MANIFEST_URL);
    settings.packs = packsFolder();
    settings.shippedVersion = stampedVersion (presentShippedRoot (juce::File::getSpecialLocation (juce::File::currentExecutableFile)));
    settings.trustedKeys = juce::StringArray::fromTokens (VEXILUNE_RELEASE_KEYS, ",", "");
    settings.trustedKeys.removeEmptyStrings();
    return settings;
}

void startCoreUpdaterOnce()
{
    if (coreUpdaterLaunched.exchange (true))
        return;

    pinThisModule();
    juce::Thread::launch ([] { runCoreUpdate (builtInUpdaterSettings()); });
}

void runCoreUpdate (const UpdaterSettings& settings)
{
    settings.packs.createDirectory();
    const Attempt attempt { settings };

    // An attempt must end with a line of its own even when memory runs out on the way.
    try
    {
        runAttempt (attempt);
    }
    catch (const std::exception& failure)
    {
        attempt.log ("update failed: " + juce::String (failure.what()));
    }
    catch (...)
    {
        attempt.log ("update failed");
    }
}
