#include "content/ContentStore.h"

#include "content/PacksRecord.h"
#include "content/VersionRules.h"
#include "util/BoundedJson.h"

namespace
{
constexpr juce::int64 maximumStampBytes = 64 * 1024;

juce::File installedFolder (const juce::File& packs, const PacksRecord& record)
{
    // The record becomes a folder name: one that could leave the packs folder names nothing.
    if (! isPlainFolderNamePart (record.id) || ! isPlainFolderNamePart (record.version))
        return {};

    return packs.getChildFile (record.id + "-" + record.version);
}
}

juce::File packsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vexilune")
        .getChildFile ("packs");
}

juce::File shippedContentRoot (const juce::File& moduleFile)
{
    const auto moduleFolder = moduleFile.getParentDirectory();
    const auto besideBundleFolder = moduleFolder.getParentDirectory().getChildFile ("Resources").getChildFile ("web");

    if (besideBundleFolder.getChildFile ("index.html").existsAsFile())
        return besideBundleFolder;

    const auto besideModule = moduleFolder.getChildFile ("Resources").getChildFile ("web");

    if (besideModule.getChildFile ("index.html").existsAsFile())
        return besideModule;

    return besideBundleFolder;
}

juce::File presentShippedRoot (const juce::File& moduleFile)
{
    const auto root = shippedContentRoot (moduleFile);
    return root.getChildFile ("index.html").existsAsFile() ? root : juce::File();
}

juce::String stampedVersion (const juce::File& contentRoot)
{
    return boundedjson::readObject (contentRoot.getChildFile ("build-stamp.json"), maximumStampBytes)
        .getProperty ("version", {})
        .toString();
}

juce::File resolveContentRoot()
{
    return resolveContentRoot (juce::File::getSpecialLocation (juce::File::currentExecutableFile), packsFolder());
}

juce::File resolveContentRoot (const juce::File& moduleFile, const juce::File& packs)
{
    const auto shippedRoot = presentShippedRoot (moduleFile);
    const auto shippedVersion = shippedRoot == juce::File() ? juce::String() : stampedVersion (shippedRoot);

    const auto record = packsrecord::read (packs);
    const auto candidate = installedFolder (packs, record);

    if (candidate != juce::File() && ! record.isBad (record.version)
        && candidate.getChildFile ("index.html").existsAsFile()
        && (shippedVersion.isEmpty() || compareVersions (record.version, shippedVersion) > 0))
        return candidate;

    return shippedRoot;
}

juce::String versionOnProbation (const juce::File& root, const juce::File& packs)
{
    const auto record = packsrecord::read (packs);
    const auto installed = installedFolder (packs, record);

    return installed != juce::File() && root == installed && ! record.proven ? record.version : juce::String();
}
