#include "audio/VexiluneProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock saveState (VexiluneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::MemoryBlock blobWithXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

void restore (VexiluneProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

float raw (VexiluneProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Moves every parameter away from its default.
void moveEverything (VexiluneProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
}
}

TEST (State, BlobIsTheFrameworksLengthPrefixedXml)
{
    VexiluneProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "params");
    EXPECT_EQ (xml->getNumChildElements(), (int) parameterTable.size());
}

TEST (State, RoundTripRestoresEveryValueAndAFreshBlobRestoresDefaults)
{
    VexiluneProcessor source;
    moveEverything (source);
    const auto moved = saveState (source);

    VexiluneProcessor target;
    restore (target, moved);
    for (const auto* id : parameterIds)
        EXPECT_EQ (raw (target, id), raw (source, id)) << id;

    VexiluneProcessor fresh;
    restore (target, saveState (fresh));
    for (const auto* id : parameterIds)
        EXPECT_EQ (raw (target, id), raw (fresh, id)) << id;
}

TEST (State, BadBlobsAreIgnored)
{
    const juce::uint8 zeroLength[] { 0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0, 0 };
    const juce::uint8 negativeLength[] { 0x56, 0x43, 0x32, 0x21, 0xff, 0xff, 0xff, 0xff, '<', 'a', '/', '>', 0 };
    const juce::uint8 wrongMagic[] { 0x56, 0x43, 0x32, 0x22, 4, 0, 0, 0, '<', 'a', '/', '>', 0 };
    const juce::uint8 notXml[] { 0x56, 0x43, 0x32, 0x21, 4, 0, 0, 0, 'n', 'o', 'p', 'e', 0 };
    const juce::uint8 eightBytes[] { 0x56, 0x43, 0x32, 0x21, 4, 0, 0, 0 };

    const std::pair<const void*, int> blobs[] {
        { nullptr, 0 },
        { zeroLength, 9 },
        { negativeLength, 13 },
        { wrongMagic, 13 },
        { notXml, 13 },
        { eightBytes, 8 },
    };

    VexiluneProcessor processor;
    moveEverything (processor);
    const auto before = saveState (processor);

    for (const auto& [data, size] : blobs)
    {
        processor.setStateInformation (data, size);
        EXPECT_EQ (saveState (processor), before) << "blob of " << size << " bytes";
    }
}

TEST (State, ALengthBeyondTheDataIsCutToTheData)
{
    auto block = blobWithXml (R"(<params><PARAM id="energy" value="0.8"/></params>)");
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    bytes[4] = 0xff;
    bytes[5] = 0xff;
    bytes[6] = 0x00;
    bytes[7] = 0x00;

    VexiluneProcessor processor;
    restore (processor, block);
    EXPECT_FLOAT_EQ (raw (processor, "energy"), 0.8f);
}

TEST (State, PartialStateSetsNamedValuesAndReturnsTheRestToDefaults)
{
    VexiluneProcessor processor;
    moveEverything (processor);
    restore (processor, blobWithXml (R"(<params><PARAM id="mode" value="12"/><PARAM id="energy" value="0.75"/></params>)"));

    VexiluneProcessor fresh;
    for (const auto* id : parameterIds)
    {
        const auto expected = juce::String (id) == "energy" ? 0.75f
                              : juce::String (id) == "mode" ? 12.0f
                                                            : raw (fresh, id);
        EXPECT_EQ (raw (processor, id), expected) << id;
    }
}

// A session saved before the mode and palette had named values: the same blob, byte for byte.
TEST (State, ASessionSavedWithNumberedSelectorsRestoresTheSameModeAndPalette)
{
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <params>");
    for (const auto& spec : parameterTable)
    {
        const auto value = juce::String (spec.id) == "mode"         ? 37.0
                           : juce::String (spec.id) == "palette"    ? 3.0
                           : spec.kind == ParameterKind::continuous ? 0.25
                                                                    : 1.0;
        xml << "<PARAM id=\"" << spec.id << "\" value=\"" << juce::var (value).toString() << "\"/>";
    }
    xml << "</params>";

    juce::MemoryBlock saved;
    saved.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) xml.getNumBytesAsUTF8());
    saved.append (&length, 4);
    saved.append (xml.toRawUTF8(), xml.getNumBytesAsUTF8() + 1);

    VexiluneProcessor processor;
    restore (processor, saved);
    EXPECT_EQ (raw (processor, "mode"), 37.0f);
    EXPECT_EQ (raw (processor, "palette"), 3.0f);
    EXPECT_EQ (processor.parameters.getParameter ("mode")->getCurrentValueAsText(), "Spike Ball");
    EXPECT_EQ (processor.parameters.getParameter ("palette")->getCurrentValueAsText(), "Acid");
    EXPECT_EQ (saveState (processor), saved) << saveState (processor).toString();
}

TEST (State, AnyRootTagReplacesTheStateAndIsSavedAgain)
{
    VexiluneProcessor processor;
    moveEverything (processor);
    restore (processor, blobWithXml (R"(<other weird="1"><PARAM id="palette" value="3"/></other>)"));

    EXPECT_EQ (raw (processor, "palette"), 3.0f);
    EXPECT_EQ (raw (processor, "energy"), 0.5f);

    const auto saved = saveState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "other");
}

TEST (State, RepeatedAttributesRestoreTheFirstAndSaveWhatWasRestored)
{
    VexiluneProcessor processor;
    restore (processor, blobWithXml (R"(<params><PARAM id="pulse" value="0.1" value="0.7"/>)"
                                     R"(<PARAM id="depth" id="bloom" value="0.6" value="0.9"/></params>)"));
    EXPECT_FLOAT_EQ (raw (processor, "pulse"), 0.1f);
    EXPECT_FLOAT_EQ (raw (processor, "depth"), 0.6f);
    EXPECT_FLOAT_EQ (raw (processor, "bloom"), 0.3f);

    VexiluneProcessor reopened;
    restore (reopened, saveState (processor));
    for (const auto* id : parameterIds)
        EXPECT_EQ (raw (reopened, id), raw (processor, id)) << id;
}

// A session saved by the version before cues and macros existed (27 parameters, Visual Mode
// "Spike Ball", Palette "Acid", Energy 0.8, Bloom 0.62, Auto-Pilot on), as that version wrote it.
TEST (State, ASessionOfTheVersionBeforeCuesRestoresItsValuesAndTheNewParametersAtTheirDefaults)
{
    juce::MemoryBlock saved;
    ASSERT_TRUE (juce::File (VEXILUNE_FIXTURES).getChildFile ("state/session-27-parameters.bin").loadFileAsData (saved));

    VexiluneProcessor processor;
    moveEverything (processor);
    ASSERT_EQ (processor.pageSession.write (R"({"cues":{"bank":{"slots":[]}}})", processor.pageSession.generation()), PageSession::Written::kept);
    restore (processor, saved);

    VexiluneProcessor fresh;
    for (const auto& [id, expected] : std::initializer_list<std::pair<const char*, float>> {
             { "mode", 37.0f },
             { "palette", 3.0f },
             { "energy", 0.8f },
             { "bloom", 0.62f },
             { "autopilot", 1.0f },
             { "cue", raw (fresh, "cue") },
             { "macro1", raw (fresh, "macro1") },
             { "macro4", raw (fresh, "macro4") },
             { "chaos", raw (fresh, "chaos") } })
        EXPECT_NEAR (raw (processor, id), expected, 1.0e-6f) << id;

    EXPECT_EQ (raw (processor, "cue"), 0.0f);
    EXPECT_TRUE (processor.pageSession.read().isEmpty()) << "the state had no page session";
}

TEST (State, ThePageSessionTravelsWithTheParametersAndEachRestoreIsANewGeneration)
{
    const juce::String session (R"({"cues":{"bank":{"slots":[{"name":"Drop","scene":"disk/user/Pack/Bass Tunnel.fs"}]}},"screen":{"scene":7}})");

    VexiluneProcessor source;
    moveEverything (source);
    ASSERT_EQ (source.pageSession.write (session, source.pageSession.generation()), PageSession::Written::kept);
    const auto saved = saveState (source);

    VexiluneProcessor target;
    const auto before = target.pageSession.generation();
    restore (target, saved);
    EXPECT_EQ (target.pageSession.read(), session);
    EXPECT_NE (target.pageSession.generation(), before);
    for (const auto* id : parameterIds)
        EXPECT_EQ (raw (target, id), raw (source, id)) << id;

    // saved again exactly as restored
    EXPECT_EQ (saveState (target), saved);

    // a page that read the session before the restore cannot write over the restored one
    EXPECT_EQ (target.pageSession.write ("{\"late\":1}", before), PageSession::Written::stale);
    EXPECT_EQ (target.pageSession.read(), session);

    // a state without a session takes the session away
    const auto second = target.pageSession.generation();
    VexiluneProcessor fresh;
    restore (target, saveState (fresh));
    EXPECT_TRUE (target.pageSession.read().isEmpty());
    EXPECT_NE (target.pageSession.generation(), second);
}

TEST (State, ADamagedOrEnormousPageSessionIsLeftOutAndTheParametersStillLoad)
{
    const auto deep = juce::String ("{\"a\":") + juce::String::repeatedString ("[", 200) + juce::String::repeatedString ("]", 200) + "}";
    const auto enormous = "{\"a\":\"" + juce::String::repeatedString ("x", PageSession::maxBytes) + "\"}";
    const juce::String sessions[] { "not json", "[1,2,3]", "\"text\"", "{\"cut\":", deep, enormous };

    for (const auto& session : sessions)
    {
        juce::XmlElement xml ("params");
        auto* energy = xml.createNewChildElement ("PARAM");
        energy->setAttribute ("id", "energy");
        energy->setAttribute ("value", 0.8);
        xml.createNewChildElement ("PAGESESSION")->addTextElement (session);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);

        VexiluneProcessor processor;
        ASSERT_EQ (processor.pageSession.write ("{\"old\":1}", processor.pageSession.generation()), PageSession::Written::kept);
        restore (processor, block);
        EXPECT_FLOAT_EQ (raw (processor, "energy"), 0.8f) << session.substring (0, 20);
        EXPECT_TRUE (processor.pageSession.read().isEmpty()) << session.substring (0, 20);

        // and the page cannot write it either
        EXPECT_EQ (processor.pageSession.write (session, processor.pageSession.generation()), PageSession::Written::refused) << session.substring (0, 20);
    }
}
