#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace conformance
{
// Wraps a plug-in state blob the way each host format stores it.
struct StateCodec
{
    juce::String format;
    juce::String lv2Before, lv2After; // the LV2 state text around the plug-in's own blob

    // Splits a saved host state into the plug-in's own bytes and their wrapping.
    juce::MemoryBlock unwrap (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock inner;
        if (format == "VST3")
        {
            if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
                if (auto* component = xml->getChildByName ("IComponent"))
                    inner.fromBase64Encoding (component->getAllSubText());
            return inner;
        }

        const auto text = hostState.toString();
        const auto key = text.indexOf ("StateString");
        const auto open = key >= 0 ? text.indexOfChar (key, '"') : -1;
        const auto close = open >= 0 ? text.indexOfChar (open + 1, '"') : -1;
        if (close > open && open > 0)
        {
            lv2Before = text.substring (0, open + 1);
            lv2After = text.substring (close);
            inner.fromBase64Encoding (text.substring (open + 1, close));
        }
        return inner;
    }

    juce::MemoryBlock wrap (const juce::MemoryBlock& inner) const
    {
        juce::MemoryBlock result;
        if (format == "VST3")
        {
            juce::XmlElement state ("VST3PluginState");
            state.createNewChildElement ("IComponent")->addTextElement (inner.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (state, result);
            return result;
        }

        const auto text = lv2Before + inner.toBase64Encoding() + lv2After;
        result.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return result;
    }
};

// The parameter values in the plug-in's own document inside a host state, by identifier.
std::map<juce::String, float> savedValues (const juce::String& format, const juce::MemoryBlock& hostState);
}
