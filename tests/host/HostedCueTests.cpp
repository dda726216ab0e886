#include "conformance/StateCodec.h"
#include "conformance/XDisplayProbe.h"
#include "support/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

// The built VST3 hosted as a DAW hosts it, its editor open on a display: moving the Cue and Macro
// parameters as automation does changes what the page shows. The page reports what it shows in the
// session it keeps in the plug-in's saved state, which is what these tests read.
namespace
{
// Two cues, a starter scene with one input set and the built-in mode 5, then fourteen cues with
// many inputs and names that need escaping: over 40 KiB, which the page reads in several pieces.
juce::String sessionOfSixteenCues()
{
    juce::String slots = R"({"name":"Drop","scene":"starter/Bass Tunnel.fs","mode":3,"palette":1,"params":{},"inputs":{"rings":5},"effect":null,"effectInputs":{}},)"
                         R"({"name":"Verse","scene":5,"mode":5,"palette":2,"params":{},"inputs":{},"effect":null,"effectInputs":{}})";
    for (int slot = 3; slot <= 16; ++slot)
    {
        juce::StringArray inputs;
        for (int input = 0; input < 64; ++input)
            inputs.add ("\"input_with_a_long_descriptive_name_" + juce::String (input) + "\":" + juce::String (input / 64.0));
        slots << ",{\"name\":\"" << juce::String (juce::CharPointer_UTF8 ("Outro \xe2\x80\x93 l'\xc3\xa9t\xc3\xa9 \\\"live\\\" ")) << slot
              << "\",\"scene\":\"starter/Bass Tunnel.fs\",\"mode\":3,\"palette\":1,\"params\":{},\"inputs\":{" << inputs.joinIntoString (",")
              << "},\"effect\":null,\"effectInputs\":{}}";
    }
    return R"({"cues":{"bank":{"slots":[)" + slots + "]}}}";
}

std::unique_ptr<juce::AudioPluginInstance> instantiateVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (VEXILUNE_VST3_BUNDLE).getFullPathName());
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

// The host keeps the plug-in's own state inside its VST3 wrapping.
const conformance::StateCodec vst3State { "VST3", {}, {} };

// The page's session as the plug-in would save it now, or a void var.
juce::var pageSession (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto state = conformance::StateCodec { vst3State }.unwrap (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* session = xml != nullptr ? xml->getChildByName ("PAGESESSION") : nullptr;
    return session != nullptr ? juce::JSON::parse (session->getAllSubText()) : juce::var();
}

void restoreSession (juce::AudioPluginInstance& instance, const juce::String& session)
{
    juce::XmlElement xml ("params");
    xml.createNewChildElement ("PAGESESSION")->addTextElement (session);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    const auto hostState = vst3State.wrap (block);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// Moves a parameter as a DAW's automation does: the new value, then audio blocks that carry it.
void automate (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        instance.processBlock (buffer, midi);
    }
}

// Waits, pumping messages, until the page's session shows what `holds` looks for.
bool pageShows (juce::AudioPluginInstance& instance, const std::function<bool (const juce::var&)>& holds)
{
    return pumpMessagesUntil ([&] { return holds (pageSession (instance)); }, 30000);
}
}

TEST (HostedCues, AutomatingCueSwitchesTheSceneOnScreenAndMacroOneMovesItsInput)
{
    // as a DAW does: an X error from the plug-in's window is logged, not the end of the process
    ASSERT_TRUE (xprobe::open()) << "run through scripts/with-display.sh";
    xprobe::installTolerantErrorHandler();

    auto instance = instantiateVst3();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    const auto session = sessionOfSixteenCues();
    ASSERT_GT (session.getNumBytesAsUTF8(), (size_t) 40 * 1024) << "more than a few of the pieces the page reads";
    restoreSession (*instance, session);

    auto* cue = parameterNamed (*instance, "Cue");
    auto* macro = parameterNamed (*instance, "Macro 1");
    ASSERT_NE (cue, nullptr);
    ASSERT_NE (macro, nullptr);
    ASSERT_EQ (cue->getNumSteps(), 17);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // the page has read the session and says what it shows: the built-in mode of a fresh state
    ASSERT_TRUE (pageShows (*instance, [] (const juce::var& session) { return session["screen"]["scene"].isInt() || session["screen"]["scene"].isDouble(); }))
        << juce::JSON::toString (pageSession (*instance));
    const auto slots = pageSession (*instance)["cues"]["bank"]["slots"];
    EXPECT_EQ (slots[0]["name"].toString(), "Drop");
    EXPECT_EQ (slots[15]["name"].toString(), juce::String (juce::CharPointer_UTF8 ("Outro \xe2\x80\x93 l'\xc3\xa9t\xc3\xa9 \"live\" 16")));
    EXPECT_EQ (slots[15]["inputs"].getDynamicObject()->getProperties().size(), 64);

    automate (*instance, *cue, cue->getValueForText ("Cue 1"));
    EXPECT_TRUE (pageShows (*instance, [] (const juce::var& session) {
        return session["screen"]["scene"].toString() == "starter/Bass Tunnel.fs" && (double) session["screen"]["inputs"]["rings"] == 5.0;
    })) << juce::JSON::toString (pageSession (*instance));

    // Macro 1 drives the scene's first numeric input, Speed (0..2)
    automate (*instance, *macro, 1.0f);
    EXPECT_TRUE (pageShows (*instance, [] (const juce::var& session) { return (double) session["screen"]["inputs"]["speed"] == 2.0; }))
        << juce::JSON::toString (pageSession (*instance));

    automate (*instance, *cue, cue->getValueForText ("Cue 2"));
    EXPECT_TRUE (pageShows (*instance, [] (const juce::var& session) { return session["screen"]["scene"].toString() == "5"; }))
        << juce::JSON::toString (pageSession (*instance));

    editor.reset();
    instance->releaseResources();
}
