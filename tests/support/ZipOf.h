#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// A zip of (name, text) entries, made with the framework's writer; compression 0 stores them.
inline juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::String>>& entries, int compression = 0)
{
    // Zip timestamps start in 1980; the framework's writer shifts a negative year for earlier ones.
    const juce::Time stamp (2020, 0, 1, 0, 0);
    juce::ZipFile::Builder builder;
    for (const auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), compression, name, stamp);
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}
