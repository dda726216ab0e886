/*
 * Takes the JSON header out of an ISF source and reduces it to the summary that the scene index
 * lists. sceneHeaderJson skips leading whitespace, a byte-order mark and comments until it reaches
 * a block comment whose text opens with '{'. readSceneHeader parses that text with the bounded
 * JSON parser, cuts text fields to a set length and caps each list at maxListed entries. It then
 * infers the role from the inputs' names and types, and gathers imported picture paths from either
 * header version.
 */
#include "content/SceneHeader.h"

#include "util/BoundedJson.h"

namespace
{
// Fields longer than these are cut: the index is read by the page on every change.
constexpr int maxTextLength = 2000;
// This one cap applies to categories, inputs and imported paths alike; entries past the 64th are
// dropped silently, not refused.
constexpr int maxListed = 64;

juce::String textOf (const juce::var& value)
{
    // Anything but a string, including numbers and missing properties, becomes empty rather than
    // being converted.
    return value.isString() ? value.toString().substring (0, maxTextLength) : juce::String();
}

juce::String roleOf (const std::vector<SceneInputSummary>& inputs)
{
    const auto typeOf = [&inputs] (const char* name) {
        for (const auto& input : inputs)
            if (input.name == name)
                return input.type;
        return juce::String();
    };

    // A transition needs all three inputs with exactly these types; with startImage and endImage
    // as images but progress as "long", the header falls through to the filter or generator test.
    if (typeOf ("startImage") == "image" && typeOf ("endImage") == "image" && typeOf ("progress") == "float")
        return "transition";

    return typeOf ("inputImage") == "image" ? "filter" : "generator";
}

// IMPORTED is an object of name -> {PATH} (version 2) or a list of {NAME, PATH} (version 1).
juce::StringArray importedPathsOf (const juce::var& imported)
{
    juce::StringArray paths;
    const auto add = [&paths] (const juce::var& picture) {
        if (const auto path = textOf (picture.getProperty ("PATH", {})); path.isNotEmpty() && paths.size() < maxListed)
            paths.add (path);
    };

    if (const auto* list = imported.getArray())
        for (const auto& picture : *list)
            add (picture);
    else if (const auto* object = imported.getDynamicObject())
        for (const auto& property : object->getProperties())
            add (property.value);

    return paths;
}
}

juce::String sceneHeaderJson (const juce::String& source)
{
    auto rest = source.trimStart();

    if (rest.startsWithChar (0xfeff))
        rest = rest.substring (1).trimStart();

    for (;;)
    {
        if (rest.startsWith ("//"))
        {
            // When a line comment has no newline after it, the rest becomes empty, fails the
            // block-comment test below and gives an empty result.
            rest = rest.fromFirstOccurrenceOf ("\n", false, false).trimStart();
            continue;
        }

        if (! rest.startsWith ("/*"))
            return {};

        const auto end = rest.indexOf (2, "*/");
        if (end < 0)
            return {};

        const auto inside = rest.substring (2, end);
        // A block comment that does not open with '{', such as a licence note, is stepped over and
        // the search goes on.
        if (inside.trimStart().startsWithChar ('{'))
            return inside;

        rest = rest.substring (end + 2).trimStart();
    }
}

SceneHeaderSummary readSceneHeader (const juce::String& source)
{
    SceneHeaderSummary summary;
    const auto top = boundedjson::parse (sceneHeaderJson (source));

    // An unparsable or non-object header leaves readable false and the defaults, so the role stays
    // "generator".
    if (! top.isObject())
        return summary;

    summary.readable = true;
    summary.description = textOf (top.getProperty ("DESCRIPTION", {}));
    summary.credit = textOf (top.getProperty ("CREDIT", {}));

    const auto categories = top.getProperty ("CATEGORIES", {});
    if (const auto* list = categories.getArray())
    {
        for (const auto& category : *list)
            if (category.isString() && summary.categories.size() < maxListed)
                summary.categories.add (textOf (category));
    }
    else if (categories.isString())
    {
        summary.categories.add (textOf (categories));
    }

    if (const auto* inputs = top.getProperty ("INPUTS", {}).getArray())
        for (const auto& input : *inputs)
            if (input.isObject() && (int) summary.inputs.size() < maxListed)
                summary.inputs.push_back ({ textOf (input.getProperty ("NAME", {})),
                                            textOf (input.getProperty ("TYPE", {})),
                                            textOf (input.getProperty ("LABEL", {})) });

    summary.role = roleOf (summary.inputs);
    summary.importedPaths = importedPathsOf (top.getProperty ("IMPORTED", {}));
    return summary;
}
