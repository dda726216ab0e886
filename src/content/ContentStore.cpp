#include "content/ContentStore.h"

#include "content/VersionRules.h"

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

juce::var readJsonObject (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    auto parsed = juce::JSON::parse (file.loadFileAsString());
    return parsed.isObject() ? parsed : juce::var();
}

juce::File resolveContentRoot()
{
    return resolveContentRoot (juce::File::getSpecialLocation (juce::File::currentExecutableFile), packsFolder());
}

juce::File resolveContentRoot (const juce::File& moduleFile, const juce::File& packs)
{
    const auto shippedRoot = shippedContentRoot (moduleFile);
    const auto shippedPresent = shippedRoot.getChildFile ("index.html").existsAsFile();

    juce::String shippedVersion;
    if (shippedPresent)
        shippedVersion = readJsonObject (shippedRoot.getChildFile ("build-stamp.json")).getProperty ("version", {}).toString();

    const auto record = readJsonObject (packs.getChildFile ("state.json"));
    if (record.isObject())
    {
        const auto id = record.getProperty ("id", {}).toString();
        const auto installedVersion = record.getProperty ("version", {}).toString();

        // The record becomes a folder name: one that could leave the packs folder names nothing.
        if (isPlainFolderNamePart (id) && isPlainFolderNamePart (installedVersion))
        {
            const auto candidate = packs.getChildFile (id + "-" + installedVersion);

            if (candidate.getChildFile ("index.html").existsAsFile()
                && (! shippedPresent || shippedVersion.isEmpty()
                    || compareVersions (installedVersion, shippedVersion) > 0))
                return candidate;
        }
    }

    return shippedPresent ? shippedRoot : juce::File();
}
