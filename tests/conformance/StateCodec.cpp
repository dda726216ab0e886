#include "StateCodec.h"

namespace conformance
{
std::map<juce::String, float> savedValues (const juce::String& format, const juce::MemoryBlock& hostState)
{
    StateCodec codec;
    codec.format = format;
    const auto inner = codec.unwrap (hostState);
    std::map<juce::String, float> values;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize()))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
    return values;
}
}
