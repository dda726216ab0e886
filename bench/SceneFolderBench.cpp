#include "PageContract.h"
#include "content/SceneWatcher.h"
#include "support/TempFolder.h"
#include "web/SceneRequests.h"

#include <chrono>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

constexpr int sceneCount = 2000;

// Scenes as people keep them: a few dozen folders, headers with inputs and categories, bodies
// of a few kilobytes, every tenth with a vertex shader and every fifth with a picture.
void writeScenes (const juce::File& root)
{
    const auto body = juce::String::repeatedString ("    col += 0.5 + 0.5 * cos (TIME + uv.xyx + vec3 (0.0, 2.0, 4.0));\n", 40);

    for (int i = 0; i < sceneCount; ++i)
    {
        const auto folder = root.getChildFile ("Pack " + juce::String (i / 50));
        folder.createDirectory();
        const auto name = "Scene " + juce::String (i);
        const auto picture = i % 5 == 0 ? R"(,"IMPORTED":{"tex":{"PATH":"tex.png"}})" : "";
        folder.getChildFile (name + ".fs")
            .replaceWithText ("/*{\"ISFVSN\":\"2\",\"DESCRIPTION\":\"Scene number " + juce::String (i)
                              + "\",\"CREDIT\":\"bench\",\"CATEGORIES\":[\"Generator\",\"Audio\"],\"INPUTS\":["
                                "{\"NAME\":\"speed\",\"TYPE\":\"float\",\"LABEL\":\"Speed\",\"DEFAULT\":1},"
                                "{\"NAME\":\"tint\",\"TYPE\":\"color\",\"LABEL\":\"Tint\"}]"
                              + picture + "}*/\nvoid main() {\n    vec2 uv = isf_FragNormCoord;\n    vec3 col = vec3 (0.0);\n" + body + "    gl_FragColor = vec4 (col, 1.0);\n}\n");

        if (i % 10 == 0)
            folder.getChildFile (name + ".vs").replaceWithText ("void main() { isf_vertShaderInit(); }\n");
        if (i % 50 == 0)
            folder.getChildFile ("tex.png").replaceWithData ("png", 3);
    }
}

void scanFigures (const juce::File& root)
{
    std::printf ("== scene folders: %d scenes\n", sceneCount);
    scenescan::Limits limits;
    limits.settleMs = 0;
    const std::vector<scenescan::RootFolder> roots { { "user", root } };

    auto start = Clock::now();
    const auto cold = scenescan::scan (roots, limits, {});
    const auto coldMs = millisecondsSince (start);

    double warmMs = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        start = Clock::now();
        const auto warm = scenescan::scan (roots, limits, cold);
        warmMs = std::min (warmMs, millisecondsSince (start));
    }

    start = Clock::now();
    const auto json = sceneindex::withVersion (sceneindex::toJson (cold), 1);
    const auto jsonMs = millisecondsSince (start);

    std::printf ("scan from cold (reads and hashes every .fs): %.1f ms, %d scenes listed\n", coldMs, (int) cold.scenes.size());
    std::printf ("scan when nothing changed (listing and times only), best of 5: %.1f ms\n", warmMs);
    std::printf ("index JSON: %.0f KiB, written in %.1f ms\n", (double) json.getNumBytesAsUTF8() / 1024.0, jsonMs);
}

// The calls a message thread makes while the watcher scans every 500 ms and a file changes
// every 100 ms: taking the latest index, serving its version, the index and a scene.
void messageThreadFigures (const TempFolder& temp, const juce::File& root)
{
    SceneWatcher watcher ({ { "user", root } }, {});

    for (int i = 0; i < 3000 && watcher.latest()->version == 0; ++i)
        juce::Thread::sleep (10);

    const auto index = juce::String (pagecontract::scenesOnDisk) + "index.json";
    const auto version = juce::String (pagecontract::scenesOnDisk) + "version.json";
    const auto scene = juce::String (pagecontract::scenesOnDisk) + "user/Pack%207/Scene%20350.fs";
    double longestLatest = 0, longestVersion = 0, longestIndex = 0, longestScene = 0;
    int calls = 0;
    const auto firstVersion = watcher.latest()->version;
    const auto start = Clock::now();

    while (millisecondsSince (start) < 4000)
    {
        if (calls % 100 == 0)
            temp.write ("Scenes/Pack 3/Scene 170.fs", "/*{\"DESCRIPTION\":\"edited " + juce::String (calls) + "\"}*/ void main(){}");

        auto t = Clock::now();
        const auto published = watcher.latest();
        longestLatest = std::max (longestLatest, millisecondsSince (t));

        t = Clock::now();
        const auto versionResource = scenerequests::serve (*published, version);
        longestVersion = std::max (longestVersion, millisecondsSince (t));

        t = Clock::now();
        const auto indexResource = scenerequests::serve (*published, index);
        longestIndex = std::max (longestIndex, millisecondsSince (t));

        t = Clock::now();
        const auto sceneResource = scenerequests::serve (*published, scene);
        longestScene = std::max (longestScene, millisecondsSince (t));

        if (! versionResource || ! indexResource || ! sceneResource)
            std::printf ("a request was not served\n");

        ++calls;
        juce::Thread::sleep (1);
    }

    std::printf ("message thread, %d rounds over 4 s while the watcher rescans (%d new versions):\n", calls, (int) (watcher.latest()->version - firstVersion));
    std::printf ("  longest latest(): %.3f ms\n  longest version.json served (the page's poll): %.3f ms\n  longest index.json served: %.3f ms\n  longest scene file served: %.3f ms\n",
                 longestLatest,
                 longestVersion,
                 longestIndex,
                 longestScene);
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    TempFolder temp;
    const auto root = temp.root.getChildFile ("Scenes");
    writeScenes (root);
    scanFigures (root);
    messageThreadFigures (temp, root);
    return 0;
}
