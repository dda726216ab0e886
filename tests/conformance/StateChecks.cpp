#include "Checks.h"
#include "Report.h"
#include "StateCodec.h"
#include "StateCorruption.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

namespace conformance
{
void checkState (Bundle& bundle)
{
    const juce::String area = "state";
    auto source = instantiate (bundle);
    auto target = instantiate (bundle);
    if (! check (area, bundle.name, "instantiates twice", source != nullptr && target != nullptr))
        return;

    const auto sourceParameters = ownParameters (*source);
    const auto targetParameters = ownParameters (*target);
    if (sourceParameters.size() != numOwnParameters || targetParameters.size() != numOwnParameters)
        return;

    juce::Random random (5);
    juce::Random audioRandom (6);
    const auto runOneBlock = [&] (juce::AudioPluginInstance& instance) {
        // LV2 reads its control ports while it runs.
        instance.prepareToPlay (48000.0, 512);
        const auto ok = passesThrough (instance, 2, 512, audioRandom);
        instance.releaseResources();
        return ok;
    };
    // The host keeps what it set; the plug-in snaps the continuous ones to their 0.01 grid, and
    // switches and choices are set here to their ends.
    const auto randomise = [&random] (const std::vector<juce::AudioProcessorParameter*>& list) {
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->setValueNotifyingHost (isContinuous (i) ? random.nextFloat() : (float) random.nextInt (2));
    };
    const auto firstDifferenceBetween = [] (const std::vector<juce::AudioProcessorParameter*>& a,
                                            const std::vector<juce::AudioProcessorParameter*>& b) -> juce::String {
        juce::String differences;
        for (size_t i = 0; i < numOwnParameters; ++i)
            if (std::abs (a[i]->getValue() - b[i]->getValue()) > (isContinuous (i) ? 0.0051f : 1.0e-6f))
                differences << a[i]->getName (100) << " " << a[i]->getValue() << " vs " << b[i]->getValue() << "; ";
        return differences;
    };
    const auto firstDifference = [&] { return firstDifferenceBetween (sourceParameters, targetParameters); };
    const auto sameValues = [&] { return firstDifference().isEmpty(); };

    // What an instance holds, as a fresh instance shows it after taking the saved state. The
    // LV2 host does not refresh its view of switches and choices after a restore, so for LV2
    // that is where the plug-in's values can be read.
    const auto holdsTheSourceSettings = [&] (juce::AudioPluginInstance& instance) -> juce::String {
        if (bundle.name == "VST3")
        {
            const auto list = ownParameters (instance);
            return list.size() == numOwnParameters ? firstDifferenceBetween (sourceParameters, list) : juce::String ("no parameters");
        }
        juce::MemoryBlock saved;
        instance.getStateInformation (saved);
        auto fresh = instantiate (bundle);
        if (fresh == nullptr)
            return "no fresh instance";
        fresh->setStateInformation (saved.getData(), (int) saved.getSize());
        runOneBlock (*fresh);
        const auto list = ownParameters (*fresh);
        return list.size() == numOwnParameters ? firstDifferenceBetween (sourceParameters, list) : juce::String ("no parameters");
    };

    int roundTripFailures = 0, staleHostViews = 0;
    juce::String difference, staleView;
    for (int round = 0; round < 10; ++round)
    {
        randomise (sourceParameters);
        runOneBlock (*source);

        juce::MemoryBlock state;
        source->getStateInformation (state);
        target->setStateInformation (state.getData(), (int) state.getSize());
        runOneBlock (*target);
        const auto held = holdsTheSourceSettings (*target);
        if (held.isNotEmpty() && roundTripFailures++ == 0)
            difference = ", first " + held;
        if (! sameValues() && staleHostViews++ == 0)
            staleView = firstDifference();
    }
    check (area, bundle.name, "state from another instance restores all " + juce::String (numOwnParameters), roundTripFailures == 0, "10 random settings, " + juce::String (roundTripFailures) + " differ" + difference);
    if (bundle.name == "LV2" && staleHostViews > 0)
        note (area, bundle.name, "host's view of switches and choices after a restore", juce::String (staleHostViews) + " of 10 restores leave the host's cached value behind the plug-in's (framework LV2 hosting), first " + staleView);
    else
        check (area, bundle.name, "host sees the restored values", staleHostViews == 0, staleView);

    juce::MemoryBlock valid;
    source->getStateInformation (valid);

    StateCodec codec;
    codec.format = bundle.name;
    const auto inner = codec.unwrap (valid);
    if (! check (area, bundle.name, "plug-in blob found in the host state", inner.getSize() > 8, juce::String ((int) inner.getSize()) + " bytes" + (inner.getSize() > 8 ? juce::String() : " in " + valid.toString().substring (0, 1500).replace ("\n", " "))))
        return;

    // The VST3 wrapper appends its own private data (bypass, program) after the processor's
    // document, found from the end of the blob; the corruption goes into the document.
    juce::uint32 storedLength = 0;
    std::memcpy (&storedLength, static_cast<const char*> (inner.getData()) + 4, 4);
    const auto documentSize = juce::jmin (inner.getSize(), (size_t) juce::ByteOrder::swapIfBigEndian (storedLength) + 8);
    const juce::MemoryBlock document (inner.getData(), documentSize);
    const juce::MemoryBlock trailer (static_cast<const char*> (inner.getData()) + documentSize, inner.getSize() - documentSize);

    const auto corrupted = corruptedStates (document, random);
    int applied = 0, outOfRange = 0, badAudio = 0;
    juce::String firstBad;
    for (const auto& [kind, blob] : corrupted)
    {
        auto withTrailer = blob;
        withTrailer.append (trailer.getData(), trailer.getSize());
        const auto wrapped = codec.wrap (withTrailer);
        target->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        badAudio += runOneBlock (*target) ? 0 : 1;
        for (auto* parameter : targetParameters)
            if (! (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) && outOfRange++ == 0)
                firstBad = ", first " + kind + ": " + parameter->getName (100) + " = " + juce::String (parameter->getValue());
        ++applied;
    }

    // Blobs straight at the host's own state parser too.
    for (int i = 0; i < 50; ++i)
    {
        auto blob = valid;
        blob.setSize ((size_t) random.nextInt ((int) valid.getSize()));
        target->setStateInformation (blob.getData(), (int) blob.getSize());
        ++applied;
    }
    runOneBlock (*target);

    check (area, bundle.name, "corrupted and random blobs ignored or applied", outOfRange == 0 && badAudio == 0, juce::String (applied) + " blobs, " + juce::String (outOfRange) + " values out of range, " + juce::String (badAudio) + " bad blocks" + firstBad);

    target->setStateInformation (valid.getData(), (int) valid.getSize());
    runOneBlock (*target);
    const auto afterCorruption = holdsTheSourceSettings (*target);
    check (area, bundle.name, "valid state applies after the corrupted ones", afterCorruption.isEmpty(), afterCorruption);

    if (trailer.getSize() >= 8)
    {
        // A corrupted length in the wrapper's private data: tried in a child process, so that a
        // crash in the framework's VST3 wrapper is counted rather than ending the run.
        int crashed = 0, tried = 0;
        for (const juce::uint64 length : { (juce::uint64) inner.getSize(), (juce::uint64) inner.getSize() * 4, (juce::uint64) 0xffffffff, (juce::uint64) 1 << 40 })
        {
            auto blob = inner;
            const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
            std::memcpy (static_cast<char*> (blob.getData()) + blob.getSize() - 15 - 8, &littleEndian, 8);
            const auto wrapped = codec.wrap (blob);
            ++tried;
            std::cout << std::flush;
            const auto child = fork();
            if (child == 0)
            {
                alarm (20);
                target->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
                _exit (0);
            }
            int status = 0;
            waitpid (child, &status, 0);
            crashed += WIFSIGNALED (status) || WEXITSTATUS (status) != 0 ? 1 : 0; // a sanitizer exits non-zero
        }
        check (area, bundle.name, "corrupted length in the wrapper's private data ignored", crashed == 0, juce::String (crashed) + " of " + juce::String (tried) + " cases crash inside the framework's VST3 wrapper");
    }
}

// A host may write any number to an on/off parameter (pluginval writes random ones). The plug-in
// holds the state that the number selects, and what the host reads back from the plug-in, as it
// does after a restore, is that state: 0 or 1.
void checkSwitches (Bundle& bundle)
{
    const juce::String area = "state";
    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, "switches: instantiates", instance != nullptr))
        return;

    const auto parameters = ownParameters (*instance);
    if (parameters.size() != numOwnParameters)
        return;

    std::vector<juce::AudioProcessorParameter*> switches;
    std::vector<const char*> ids;
    for (size_t i = 0; i < numOwnParameters; ++i)
        if (parameterTable[i].kind == ParameterKind::onOff)
        {
            switches.push_back (parameters[i]);
            ids.push_back (parameterTable[i].id);
        }
    juce::Random audioRandom (8);
    const auto runOneBlock = [&] {
        // LV2 reads its control ports while it runs.
        instance->prepareToPlay (48000.0, 512);
        passesThrough (*instance, 2, 512, audioRandom);
        instance->releaseResources();
    };
    const auto write = [&] (float value) {
        for (auto* s : switches)
            s->setValue (value);
        runOneBlock();
    };

    // The number written before saving and the one written before restoring. On the same side
    // of 0.5 the restore finds each switch at the state it names already.
    struct Case
    {
        float saved, overwritten;
    };
    const Case cases[] { { 0.277f, 0.3f }, { 0.723f, 0.9f }, { 0.277f, 0.8f }, { 0.723f, 0.1f }, { 0.5f, 0.99f }, { 0.49f, 0.01f }, { 0.0f, 0.2f }, { 1.0f, 0.6f } };

    int heldWrong = 0, restoredWrong = 0, restoredAtTheHostsNumber = 0, viewsOfTheNumberSent = 0, viewsWrong = 0;
    juce::String held, restored, view;
    const auto checkHeld = [&] (const juce::String& when, float expected) {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        const auto values = savedValues (bundle.name, state);
        for (const auto* id : ids)
        {
            const auto found = values.find (id);
            const auto value = found != values.end() ? found->second : -1.0f;
            if (! juce::exactlyEqual (value, expected) && heldWrong++ == 0)
                held = juce::String (id) + " saved as " + juce::String (value) + " " + when;
        }
        return state;
    };

    for (const auto& c : cases)
    {
        const auto expected = c.saved >= 0.5f ? 1.0f : 0.0f;
        write (c.saved);
        for (auto* s : switches)
        {
            const auto read = s->getValue();
            if (juce::exactlyEqual (read, expected))
                continue;
            if (juce::exactlyEqual (read, c.saved))
                ++viewsOfTheNumberSent;
            else
                ++viewsWrong;
            if (view.isEmpty())
                view = s->getName (100) + " " + juce::String (c.saved) + " written, reads " + juce::String (read);
        }
        const auto state = checkHeld ("after " + juce::String (c.saved) + " was written", expected);

        write (c.overwritten);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        runOneBlock();
        for (auto* s : switches)
        {
            const auto read = s->getValue();
            if (juce::exactlyEqual (read, expected))
                continue;
            restoredAtTheHostsNumber += juce::exactlyEqual (read, c.overwritten) ? 1 : 0;
            if (restoredWrong++ == 0)
                restored = s->getName (100) + " " + juce::String (c.saved) + " saved, " + juce::String (c.overwritten)
                           + " written, reads " + juce::String (read) + " after the restore";
        }
        checkHeld ("after a restore of " + juce::String (c.saved), expected);
    }

    const auto counted = juce::String ((int) (std::size (cases) * switches.size())) + " cases";
    check (area, bundle.name, "switches hold the state that an in-between number selects", heldWrong == 0, counted + (held.isEmpty() ? juce::String() : ", " + juce::String (heldWrong) + " wrong, first " + held));

    // The framework's LV2 hosting does not read switches back from the plug-in after a restore
    // (see the row on the host's view after a restore); a VST3 host reads every value back.
    if (bundle.name == "LV2" && restoredWrong > 0 && restoredWrong == restoredAtTheHostsNumber && heldWrong == 0)
        note (area, bundle.name, "restored switches read back 0 or 1", counted + ", the framework's LV2 hosting shows its own last number in " + juce::String (restoredWrong) + " while the plug-in holds 0 or 1, first " + restored);
    else
        check (area, bundle.name, "restored switches read back 0 or 1", restoredWrong == 0, counted + (restored.isEmpty() ? juce::String() : ", " + juce::String (restoredWrong) + " wrong, first " + restored));

    if (viewsWrong == 0 && viewsOfTheNumberSent > 0 && heldWrong == 0)
        note (area, bundle.name, "host's view of a switch that it wrote", "the framework's hosting keeps the number it sent (" + view + ") while the plug-in holds 0 or 1");
    else
        check (area, bundle.name, "host's view of a switch that it wrote", viewsWrong == 0, view);
}
}
