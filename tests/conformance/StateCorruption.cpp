#include "StateCorruption.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace conformance
{
namespace
{
    juce::MemoryBlock binaryOf (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        if (auto xml = juce::parseXML (xmlText))
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }
}

// Truncated, bit-flipped, wrong-magic, huge-length, random and odd-XML versions of a valid blob.
std::vector<std::pair<juce::String, juce::MemoryBlock>> corruptedStates (const juce::MemoryBlock& valid, juce::Random& random)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;
    const auto size = (int) valid.getSize();

    for (int i = 0; i < 60; ++i)
        blobs.push_back ({ "truncated", juce::MemoryBlock (valid.getData(), (size_t) random.nextInt (juce::jmax (1, size))) });

    for (int i = 0; i < 80; ++i)
    {
        auto blob = valid;
        for (int flips = 1 + random.nextInt (8); --flips >= 0;)
            blob[random.nextInt (juce::jmax (1, size))] ^= (char) (1 << random.nextInt (8));
        blobs.push_back ({ "bit flips", blob });
    }

    for (int i = 0; i < 12; ++i)
    {
        auto blob = valid;
        blob[random.nextInt (juce::jmin (4, size))] = (char) random.nextInt (256);
        blobs.push_back ({ "wrong magic", blob });
    }

    for (const juce::uint32 length : { 0xffffffffu, 0x7fffffffu, 0x80000000u, 0x10000000u, (juce::uint32) size, (juce::uint32) size * 2u, 0u, 1u })
    {
        auto blob = valid;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        if (size >= 8)
            std::memcpy (static_cast<char*> (blob.getData()) + 4, &littleEndian, 4);
        blobs.push_back ({ "huge length field", blob });
    }

    for (int i = 0; i < 60; ++i)
    {
        juce::MemoryBlock blob ((size_t) random.nextInt (3000));
        random.fillBitsRandomly (blob.getData(), blob.getSize());
        if (i % 2 == 0 && blob.getSize() >= 8)
            std::memcpy (blob.getData(), valid.getData(), 4); // right magic, random rest
        blobs.push_back ({ "random bytes", blob });
    }

    juce::String rootTag = "Vexilune", firstChild;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (valid.getData(), size))
    {
        rootTag = xml->getTagName();
        if (auto* child = xml->getFirstChildElement())
            firstChild = child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

        // The saved document with every attribute value replaced by odd text.
        const char* const oddValues[] { "", "nan", "inf", "-inf", "1e308", "-1e308", "999999999999", "-1", "2", "0x10", "abc", "\xc3\x28", "0.5.5", "  7  " };
        for (const auto* odd : oddValues)
        {
            auto copy = *xml;
            std::function<void (juce::XmlElement&)> replace = [&] (juce::XmlElement& e) {
                for (int a = 0; a < e.getNumAttributes(); ++a)
                    if (e.getAttributeName (a) != "id")
                        e.setAttribute (e.getAttributeName (a), juce::String::fromUTF8 (odd));
                for (auto* c : e.getChildIterator())
                    replace (*c);
            };
            replace (copy);
            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (copy, blob);
            blobs.push_back ({ "odd attribute values", blob });
        }
    }

    juce::String deep;
    for (int i = 0; i < 200; ++i)
        deep << "<" << rootTag << ">";
    for (int i = 0; i < 200; ++i)
        deep << "</" << rootTag << ">";

    juce::String manyAttributes = "<" + rootTag;
    for (int i = 0; i < 2000; ++i)
        manyAttributes << " a" << i << "=\"" << i << "\"";
    manyAttributes << "/>";

    const juce::String xmlCases[] {
        "<x/>",
        "<" + rootTag + "/>",
        "<PARAMETERS/>",
        "<PARAM id=\"energy\" value=\"1\"/>",
        "<" + rootTag + "><" + rootTag + "/></" + rootTag + ">",
        "<" + rootTag + "><PARAM id=\"\" value=\"1\"/><PARAM value=\"1\"/><PARAM id=\"energy\"/></" + rootTag + ">",
        "<" + rootTag + "><PARAM id=\"energy\" value=\"nan\"/><PARAM id=\"energy\" value=\"5\"/></" + rootTag + ">",
        "<" + rootTag + ">" + firstChild + firstChild + firstChild + "</" + rootTag + ">",
        "<" + rootTag + " version=\"99\" id=\"x\">text only</" + rootTag + ">",
        deep,
        manyAttributes,
    };
    for (const auto& text : xmlCases)
        blobs.push_back ({ "odd XML", binaryOf (text) });

    return blobs;
}
}
