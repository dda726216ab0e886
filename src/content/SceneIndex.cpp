/*
 * Turns a scan's Index into the JSON the page reads, and tells whether a new scan differs from the
 * last one. sceneJson and toJson build juce::var trees of DynamicObjects (one per root, scene,
 * input, companion and skipped file) and then serialise them; the served map is left out of the
 * JSON. withVersion splices a version number into the front of toJson's output.
 */
#include "content/SceneIndex.h"

#include <algorithm>

namespace sceneindex
{
namespace
{
    juce::var listOf (const juce::StringArray& strings)
    {
        juce::Array<juce::var> list;
        for (const auto& string : strings)
            list.add (string);
        return list;
    }

    juce::var sceneJson (const Scene& scene)
    {
        auto* object = new juce::DynamicObject();
        // Wrapping the object in a var at once gives it a reference-counted owner; the raw pointer
        // is used only to set properties while result keeps it alive.
        const juce::var result (object);
        object->setProperty ("root", scene.root);
        object->setProperty ("path", scene.path);
        // The file name without its ".fs".
        object->setProperty ("name", scene.path.fromLastOccurrenceOf ("/", false, false).dropLastCharacters (3));
        object->setProperty ("size", scene.size);
        object->setProperty ("modified", scene.modified);
        object->setProperty ("sha256", scene.sha256);
        object->setProperty ("headerRead", scene.header.readable);
        object->setProperty ("role", scene.header.role);
        object->setProperty ("categories", listOf (scene.header.categories));
        object->setProperty ("description", scene.header.description);
        object->setProperty ("credit", scene.header.credit);

        juce::Array<juce::var> inputs;
        for (const auto& input : scene.header.inputs)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("name", input.name);
            entry->setProperty ("type", input.type);
            entry->setProperty ("label", input.label);
            inputs.add (juce::var (entry));
        }
        object->setProperty ("inputs", inputs);

        juce::Array<juce::var> companions;
        for (const auto& companion : scene.companions)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("path", companion.path);
            entry->setProperty ("size", companion.size);
            entry->setProperty ("modified", companion.modified);
            companions.add (juce::var (entry));
        }
        object->setProperty ("files", companions);
        return result;
    }
}

bool sameIndex (const Index& a, const Index& b)
{
    const auto sameRoot = [] (const Root& x, const Root& y) { return x.id == y.id && x.present == y.present && x.truncated == y.truncated; };
    const auto sameCompanion = [] (const Companion& x, const Companion& y) { return x.path == y.path && x.size == y.size && x.modified == y.modified; };
    // Headers are not compared: readSceneHeader derives them from the file text, which the sha256
    // comparison already covers.
    const auto sameScene = [&sameCompanion] (const Scene& x, const Scene& y) {
        // The four-iterator std::equal also requires equal lengths, so an added or removed
        // companion counts as a change.
        return x.root == y.root && x.path == y.path && x.size == y.size && x.modified == y.modified && x.sha256 == y.sha256
               && std::equal (x.companions.begin(), x.companions.end(), y.companions.begin(), y.companions.end(), sameCompanion);
    };
    // The size and time stored with a skipped file are not compared, only which file was skipped
    // and why.
    const auto sameSkipped = [] (const Skipped& x, const Skipped& y) { return x.root == y.root && x.path == y.path && x.reason == y.reason; };
    // Only the key and the resolved path are compared; realRoot and maxBytes are left out.
    const auto sameServed = [] (const auto& x, const auto& y) { return x.first == y.first && x.second.real == y.second.real; };

    // Order matters: the scanner emits roots, scenes and skipped files in a fixed walk order, and
    // the served map iterates by key, so the same folders give the same sequences.
    return std::equal (a.roots.begin(), a.roots.end(), b.roots.begin(), b.roots.end(), sameRoot)
           && std::equal (a.scenes.begin(), a.scenes.end(), b.scenes.begin(), b.scenes.end(), sameScene)
           && std::equal (a.skipped.begin(), a.skipped.end(), b.skipped.begin(), b.skipped.end(), sameSkipped)
           && std::equal (a.served.begin(), a.served.end(), b.served.begin(), b.served.end(), sameServed);
}

juce::String toJson (const Index& index)
{
    juce::Array<juce::var> roots, scenes, skipped;

    for (const auto& root : index.roots)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", root.id);
        entry->setProperty ("present", root.present);
        entry->setProperty ("truncated", root.truncated);
        roots.add (juce::var (entry));
    }

    for (const auto& scene : index.scenes)
        scenes.add (sceneJson (scene));

    for (const auto& file : index.skipped)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("root", file.root);
        entry->setProperty ("path", file.path);
        entry->setProperty ("reason", file.reason);
        skipped.add (juce::var (entry));
    }

    auto* top = new juce::DynamicObject();
    const juce::var result (top);
    top->setProperty ("roots", roots);
    top->setProperty ("scenes", scenes);
    top->setProperty ("skipped", skipped);
    return juce::JSON::toString (result, true);
}

juce::String withVersion (const juce::String& json, juce::int64 version)
{
    // Drops json's first '{' and puts a new one with the version in front; version 7 with
    // {"roots":[]} gives {"version":7,"roots":[]}.
    return "{\"version\":" + juce::String (version) + "," + json.fromFirstOccurrenceOf ("{", false, false);
}
}
