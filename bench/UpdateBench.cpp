#include "content/CoreUpdater.h"
#include "support/LocalHttpServer.h"
#include "support/ReleaseKey.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
// A field of /proc/self/status in kB, such as "VmHWM" (the peak resident size).
long statusKilobytes (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (field + ":", 0) == 0)
            return std::stol (line.substr (field.size() + 1));
    return -1;
}
}

int main()
{
    TempFolder temp;
    const auto page = temp.root.getChildFile ("page");
    page.createDirectory();
    page.getChildFile ("index.html").replaceWithText ("<!doctype html><title>bench</title>");
    page.getChildFile ("build-stamp.json").replaceWithText (R"({"version":"9.0.0"})");

    // 20 MB that does not compress, so the bundle is 20 MB too.
    juce::MemoryBlock noise (20 << 20);
    juce::Random random (9);
    for (size_t i = 0; i < noise.getSize(); i += 4)
        *reinterpret_cast<juce::int32*> (static_cast<char*> (noise.getData()) + i) = random.nextInt();
    page.getChildFile ("assets.bin").replaceWithData (noise.getData(), noise.getSize());
    noise.reset();

    const auto site = temp.root.getChildFile ("site");
    LocalHttpServer server (site);
    const ReleaseKey key;
    juce::ChildProcess publish;
    publish.start (juce::StringArray { VEXILUNE_PUBLISH_TOOL, page.getFullPathName(), site.getChildFile ("packs").getFullPathName(), "--base-url", server.url ("/packs/"), "--key", key.secretFile.getFullPathName() });
    publish.readAllProcessOutput();
    const auto bundleSize = site.getChildFile ("packs/core-9.0.0.zip").getSize();

    // Writing 5 to clear_refs resets the peak resident size to the current one.
    std::ofstream ("/proc/self/clear_refs") << "5";
    const auto baseline = statusKilobytes ("VmHWM");

    UpdaterSettings settings;
    settings.manifestEndpoint = juce::URL (server.url ("/packs/manifest.json"));
    settings.packs = temp.root.getChildFile ("packs");
    settings.trustedKeys = { key.publicKey };
    const auto& packs = settings.packs;
    const auto start = std::chrono::steady_clock::now();
    runCoreUpdate (settings);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const auto peak = statusKilobytes ("VmHWM");

    std::printf ("installed a %.1f MB bundle in %.2f s; peak resident memory grew by %.1f MB (%.2fx the bundle)\n",
                 bundleSize / 1048576.0,
                 seconds,
                 (peak - baseline) / 1024.0,
                 (peak - baseline) * 1024.0 / (double) bundleSize);
    std::printf ("log: %s\n", packs.getChildFile ("update.log").loadFileAsString().trim().replace ("\r\n", " | ").toRawUTF8());
    return packs.getChildFile ("core-9.0.0/assets.bin").getSize() == (20 << 20) ? 0 : 1;
}
