#include "content/PacksRecord.h"

#include "content/PacksLock.h"
#include "util/BoundedJson.h"

namespace
{
constexpr juce::int64 maximumRecordBytes = 64 * 1024;
// Enough to remember every bad release for years; the oldest are forgotten first.
constexpr int maximumBadVersions = 64;
constexpr int messageThreadLockTimeoutMs = 250;

juce::File recordFile (const juce::File& packs) { return packs.getChildFile ("state.json"); }
juce::File recordLockFile (const juce::File& packs) { return packs.getChildFile ("state.lock"); }
}

namespace packsrecord
{
PacksRecord read (const juce::File& packs)
{
    const auto json = boundedjson::readObject (recordFile (packs), maximumRecordBytes);

    PacksRecord record;
    record.id = json.getProperty ("id", {}).toString();
    record.version = json.getProperty ("version", {}).toString();
    record.installedAt = (juce::int64) json.getProperty ("installedAt", 0);
    record.releasedAt = (juce::int64) json.getProperty ("releasedAt", 0);
    record.proven = (bool) json.getProperty ("proven", true);

    if (const auto* bad = json.getProperty ("badVersions", {}).getArray())
        for (const auto& version : *bad)
            if (version.isString())
                record.badVersions.addIfNotAlreadyThere (version.toString());

    return record;
}

bool write (const juce::File& packs, const PacksRecord& record)
{
    juce::DynamicObject::Ptr json (new juce::DynamicObject());
    json->setProperty ("id", record.id);
    json->setProperty ("version", record.version);
    json->setProperty ("installedAt", record.installedAt);

    if (record.releasedAt != 0)
        json->setProperty ("releasedAt", record.releasedAt);

    if (! record.proven)
        json->setProperty ("proven", false);

    if (! record.badVersions.isEmpty())
    {
        juce::Array<juce::var> bad;
        for (int i = juce::jmax (0, record.badVersions.size() - maximumBadVersions); i < record.badVersions.size(); ++i)
            bad.add (record.badVersions[i]);
        json->setProperty ("badVersions", bad);
    }

    return recordFile (packs).replaceWithText (juce::JSON::toString (juce::var (json.get()), false, 15), false, false, "\r\n");
}

bool change (const juce::File& packs, int timeoutMs, const std::function<void (PacksRecord&)>& changeRecord)
{
    const PacksLock lock (recordLockFile (packs), timeoutMs);
    if (! lock.isLocked())
        return false;

    auto record = read (packs);
    changeRecord (record);
    return write (packs, record);
}

bool markProven (const juce::File& packs, const juce::String& version)
{
    return change (packs, messageThreadLockTimeoutMs, [&version] (PacksRecord& record) {
        if (record.version == version)
            record.proven = true;
    });
}

bool markBad (const juce::File& packs, const juce::String& version)
{
    return change (packs, messageThreadLockTimeoutMs, [&version] (PacksRecord& record) { record.badVersions.addIfNotAlreadyThere (version); });
}
}
