// Loads the built VST3 and LV2 bundles through the framework's own plug-in hosting, as a DAW
// does, and checks what a host relies on. Prints a table of every check and exits non-zero
// when any of them failed. Runs on an X display (scripts/with-display.sh).

#include "ParameterTable.h"
#include "XDisplayProbe.h"
#include "support/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
//==============================================================================
struct CheckResult
{
    juce::String area, format, what;
    bool passed;
    juce::String detail;
    bool known = false; // a fault outside this project's code, shown but not failing the run
};

std::vector<CheckResult> results;

bool check (const juce::String& area, const juce::String& format, const juce::String& what, bool passed,
            const juce::String& detail = {})
{
    results.push_back ({ area, format, what, passed, detail });
    if (! passed)
        std::cerr << "FAILED  [" << area << " / " << format << "] " << what << ": " << detail << std::endl;
    return passed;
}

void note (const juce::String& area, const juce::String& format, const juce::String& what, const juce::String& detail)
{
    results.push_back ({ area, format, what, true, detail, true });
    std::cerr << "KNOWN   [" << area << " / " << format << "] " << what << ": " << detail << std::endl;
}

void printTable()
{
    size_t areaWidth = 4, formatWidth = 6, whatWidth = 5;
    for (const auto& r : results)
    {
        areaWidth = std::max (areaWidth, (size_t) r.area.length());
        formatWidth = std::max (formatWidth, (size_t) r.format.length());
        whatWidth = std::max (whatWidth, (size_t) r.what.length());
    }

    const auto cell = [] (const juce::String& text, size_t width) { return text.paddedRight (' ', (int) width); };
    std::cout << "\n" << cell ("Area", areaWidth) << " | " << cell ("Format", formatWidth) << " | "
              << cell ("Check", whatWidth) << " | Result | Detail\n"
              << juce::String::repeatedString ("-", (int) (areaWidth + formatWidth + whatWidth + 30)) << "\n";

    for (const auto& r : results)
        std::cout << cell (r.area, areaWidth) << " | " << cell (r.format, formatWidth) << " | " << cell (r.what, whatWidth)
                  << " | " << (r.known ? "KNOWN " : r.passed ? "pass  " : "FAIL  ") << " | " << r.detail << "\n";

    const auto failed = std::count_if (results.begin(), results.end(), [] (const auto& r) { return ! r.passed; });
    std::cout << "\n" << results.size() << " checks, " << failed << " failed\n" << std::flush;
}

//==============================================================================
constexpr auto numOwnParameters = parameterTable.size();

bool isContinuous (size_t index) { return parameterTable[index].kind == ParameterKind::continuous; }

struct Bundle
{
    juce::String name;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::File path;
    juce::File pageIndex;
    bool negotiatesLayouts;
};

std::vector<Bundle> builtBundles()
{
    std::vector<Bundle> bundles;
    const juce::File vst3 (VEXILUNE_VST3_BUNDLE), lv2 (VEXILUNE_LV2_BUNDLE);
    bundles.push_back ({ "VST3", std::make_unique<juce::VST3PluginFormat>(), vst3,
                         vst3.getChildFile ("Contents/Resources/web/index.html"), true });
    // An LV2 bundle declares fixed stereo ports.
    bundles.push_back ({ "LV2", std::make_unique<juce::LV2PluginFormat>(), lv2,
                         lv2.getChildFile ("Resources/web/index.html"), false });
    return bundles;
}

juce::OwnedArray<juce::PluginDescription> scan (Bundle& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    bundle.format->findAllTypesForFile (found, bundle.path.getFullPathName());
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (Bundle& bundle, double sampleRate = 48000.0, int blockSize = 512)
{
    auto found = scan (bundle);
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = bundle.format->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        std::cerr << "cannot instantiate " << bundle.name << ": " << error << std::endl;
    return instance;
}

std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> found;
    for (const auto& spec : parameterTable)
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == spec.name)
            {
                found.push_back (parameter);
                break;
            }
    return found;
}

juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

//==============================================================================
// White noise that blocks copy from at random offsets.
struct Noise
{
    std::vector<float> samples;

    Noise()
    {
        juce::Random random (7);
        samples.resize (1 << 16);
        for (auto& s : samples)
            s = random.nextFloat() * 2.0f - 1.0f;
    }

    void fill (juce::AudioBuffer<float>& buffer, juce::Random& random) const
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto offset = (size_t) random.nextInt ((int) samples.size() - buffer.getNumSamples());
            std::memcpy (buffer.getWritePointer (channel), samples.data() + offset, (size_t) buffer.getNumSamples() * sizeof (float));
        }
    }
};

const Noise noise;

// Processes one block of noise and tells whether it came out bit-identical.
bool passesThrough (juce::AudioPluginInstance& instance, int channels, int samples, juce::Random& random, bool bypassed = false)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    noise.fill (buffer, random);
    const juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;

    {
        // As the framework's own players do: the host format re-prepares under this lock when
        // the plug-in asks for a restart from the message thread.
        const juce::ScopedLock lock (instance.getCallbackLock());
        if (bypassed)
            instance.processBlockBypassed (buffer, midi);
        else
            instance.processBlock (buffer, midi);
    }

    for (int channel = 0; channel < channels; ++channel)
        if (std::memcmp (buffer.getReadPointer (channel), original.getReadPointer (channel), (size_t) samples * sizeof (float)) != 0)
            return false;
    return true;
}

// A DAW's audio thread: processes every instance in turn, one block each, until stopped.
class AudioThread
{
public:
    AudioThread (std::vector<juce::AudioPluginInstance*> instancesToRun, int channelsToUse, int blockSizeToUse)
        : instances (std::move (instancesToRun)), channels (channelsToUse), blockSize (blockSizeToUse)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> blocks { 0 }, mismatches { 0 };

private:
    void run()
    {
        juce::Random random (3);
        while (running)
        {
            for (auto* instance : instances)
            {
                if (! passesThrough (*instance, channels, blockSize, random))
                    ++mismatches;
                ++blocks;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::vector<juce::AudioPluginInstance*> instances;
    const int channels, blockSize;
    std::atomic<bool> running { true };
    std::thread thread;
};

//==============================================================================
// The browser subprocesses this process started, one per living web host.
std::set<int> webProcesses()
{
    std::set<int> found;
    const auto self = (int) getpid();
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false, "*"))
    {
        const auto pid = entry.getFileName().getIntValue();
        if (pid <= 0)
            continue;

        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        const auto fields = juce::StringArray::fromTokens (afterName, " ", "");
        if (fields.size() < 2 || fields[0] == "Z" || fields[1].getIntValue() != self)
            continue;

        // Arguments are separated by NULs.
        juce::MemoryBlock cmdline;
        entry.getChildFile ("cmdline").loadFileAsData (cmdline);
        std::string text (static_cast<const char*> (cmdline.getData()), cmdline.getSize());
        if (text.find ("--juce-gtkwebkitfork-child") != std::string::npos)
            found.insert (pid);
    }
    return found;
}

// Counts how often a file is opened, by anyone in this process or its children.
class OpenCounter
{
public:
    explicit OpenCounter (const juce::File& file)
    {
        fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        // inotify merges identical events that are still unread: watching the closes too keeps
        // one open apart from the next, so every open is counted.
        if (fd >= 0)
            inotify_add_watch (fd, file.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE_NOWRITE);
    }

    ~OpenCounter()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int count()
    {
        alignas (inotify_event) char buffer[4096];
        for (;;)
        {
            const auto bytes = read (fd, buffer, sizeof (buffer));
            if (bytes <= 0)
                break;
            for (ssize_t offset = 0; offset < bytes;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
                if ((event->mask & IN_OPEN) != 0)
                    ++opens;
                offset += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int fd = -1;
    int opens = 0;
};

// A top-level window holding a hosted editor at the screen's top-left corner.
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& instance)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor != nullptr)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
            editor->setVisible (true);
        }
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

juce::File updateLog()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vexilune/packs/update.log");
}

int countLines (const juce::File& file, const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    int count = 0;
    for (const auto& line : lines)
        count += line.contains (text) ? 1 : 0;
    return count;
}

//==============================================================================
void checkScan (Bundle& bundle)
{
    const juce::String area = "scan";
    auto found = scan (bundle);
    if (! check (area, bundle.name, "one plug-in in the bundle", found.size() == 1, juce::String (found.size()) + " found"))
        return;

    const auto& d = *found[0];
    check (area, bundle.name, "name Vexilune", d.name == "Vexilune", d.name);
    check (area, bundle.name, "vendor Quorl", d.manufacturerName == "Quorl", d.manufacturerName);
    check (area, bundle.name, "not an instrument", ! d.isInstrument);
    if (bundle.name == "VST3")
    {
        check (area, bundle.name, "version 1.0.0", d.version == "1.0.0", d.version);
        check (area, bundle.name, "category Fx|Analyzer", d.category == "Fx|Analyzer", d.category);
    }

    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, "instantiates", instance != nullptr))
        return;

    check (area, bundle.name, "no MIDI in or out", ! instance->acceptsMidi() && ! instance->producesMidi());
    check (area, bundle.name, juce::String (numOwnParameters) + " parameters by name", ownParameters (*instance).size() == numOwnParameters,
           juce::String ((int) ownParameters (*instance).size()) + " of " + juce::String (instance->getParameters().size()));

    using Set = juce::AudioChannelSet;
    struct LayoutCase { const char* name; Set in, out; bool accepted; };
    const LayoutCase cases[] {
        { "stereo/stereo accepted", Set::stereo(), Set::stereo(), true },
        { "mono/mono accepted", Set::mono(), Set::mono(), bundle.negotiatesLayouts },
        { "mono->stereo refused", Set::mono(), Set::stereo(), false },
        { "stereo->mono refused", Set::stereo(), Set::mono(), false },
        { "5.1 refused", Set::create5point1(), Set::create5point1(), false },
        // A VST3 host may switch buses off at will (activateBus); an LV2 port set is fixed.
        { "disabled refused", Set::disabled(), Set::disabled(), bundle.negotiatesLayouts },
    };
    for (const auto& c : cases)
    {
        const auto supported = instance->checkBusesLayoutSupported (layoutOf (c.in, c.out));
        juce::String name (c.name);
        if (! bundle.negotiatesLayouts && c.in == Set::mono() && c.out == Set::mono())
            name = "mono/mono refused (fixed stereo ports)";
        if (c.in.isDisabled() && c.accepted)
            name = "disabled buses accepted by bus deactivation";
        check (area, bundle.name, name, supported == c.accepted, supported ? "accepted" : "refused");
    }

    if (bundle.negotiatesLayouts && instance->setBusesLayout (layoutOf (Set::disabled(), Set::disabled())))
    {
        instance->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        for (int i = 0; i < 10; ++i)
            instance->processBlock (buffer, midi);
        instance->releaseResources();
        check (area, bundle.name, "processes with its buses switched off", true, "10 blocks");
        instance->setBusesLayout (layoutOf (Set::stereo(), Set::stereo()));
    }
}

//==============================================================================
void checkProcessing (Bundle& bundle)
{
    const juce::String area = "processing";
    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, "instantiates", instance != nullptr))
        return;

    std::vector<juce::AudioChannelSet> sets { juce::AudioChannelSet::stereo() };
    if (bundle.negotiatesLayouts)
        sets.push_back (juce::AudioChannelSet::mono());

    juce::Random random (1234);
    for (const auto& set : sets)
    {
        const auto layoutName = set.getDescription();
        if (! check (area, bundle.name, layoutName + " layout set", instance->setBusesLayout (layoutOf (set, set))))
            continue;

        const auto channels = set.size();
        for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            std::vector<int> sizes (4096);
            for (int i = 0; i < 4096; ++i)
                sizes[(size_t) i] = i + 1;
            for (size_t i = sizes.size() - 1; i > 0; --i)
                std::swap (sizes[i], sizes[(size_t) random.nextInt ((int) i + 1)]);

            instance->prepareToPlay (rate, 4096);
            int mismatches = 0, firstMismatch = 0;
            for (const auto size : sizes)
                if (! passesThrough (*instance, channels, size, random) && mismatches++ == 0)
                    firstMismatch = size;
            instance->releaseResources();

            check (area, bundle.name, layoutName + " blocks 1..4096 shuffled @ " + juce::String (rate / 1000.0, 1) + " kHz bit-identical",
                   mismatches == 0, mismatches == 0 ? "4096 blocks" : juce::String (mismatches) + " differ, first at " + juce::String (firstMismatch));
        }

        // Hosts prepare again on every change of rate or block size, sometimes twice in a row.
        int cycleFailures = 0, cycles = 0;
        for (const auto rate : { 44100.0, 192000.0, 48000.0, 96000.0 })
            for (const auto block : { 4096, 1, 64, 512 })
            {
                instance->prepareToPlay (rate, block);
                if (cycles % 3 == 0)
                    instance->prepareToPlay (rate, block);
                for (int i = 0; i < 3; ++i)
                    cycleFailures += passesThrough (*instance, channels, block, random) ? 0 : 1;
                instance->releaseResources();
                if (cycles++ % 4 == 0)
                    instance->releaseResources();
            }
        check (area, bundle.name, layoutName + " prepare/release cycles", cycleFailures == 0,
               juce::String (cycles) + " cycles, " + juce::String (cycleFailures) + " bad blocks");

        instance->prepareToPlay (48000.0, 512);
        check (area, bundle.name, layoutName + " processBlockBypassed passes through",
               passesThrough (*instance, channels, 512, random, true) && passesThrough (*instance, channels, 512, random, true));
        if (auto* bypass = instance->getBypassParameter())
        {
            bypass->setValueNotifyingHost (1.0f);
            const auto readsAtOnce = bypass->getValue();
            const auto bypassedOk = passesThrough (*instance, channels, 512, random) && passesThrough (*instance, channels, 512, random);
            const auto reads = bypass->getValue();
            bypass->setValueNotifyingHost (0.0f);
            const auto afterOk = passesThrough (*instance, channels, 512, random);
            check (area, bundle.name, layoutName + " host bypass parameter on/off passes through",
                   bypassedOk && afterOk && readsAtOnce > 0.5f,
                   "bypass reads " + juce::String (readsAtOnce) + ", after two blocks " + juce::String (reads));
        }
        instance->releaseResources();
    }
}

//==============================================================================
void checkParameters (Bundle& bundle)
{
    const juce::String area = "parameters";
    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, "instantiates", instance != nullptr))
        return;

    const auto parameters = ownParameters (*instance);
    if (! check (area, bundle.name, juce::String (numOwnParameters) + " parameters found", parameters.size() == numOwnParameters))
        return;

    instance->prepareToPlay (48000.0, 256);
    {
        AudioThread audio ({ instance.get() }, 2, 256);
        std::atomic<int> outOfRange { 0 };
        const auto automate = [&] (int seed)
        {
            juce::Random random (seed);
            for (int i = 0; i < 20000; ++i)
            {
                auto* parameter = parameters[(size_t) random.nextInt ((int) numOwnParameters)];
                parameter->setValue (random.nextFloat());
                const auto read = parameter->getValue();
                if (! (read >= 0.0f && read <= 1.0f))
                    ++outOfRange;
            }
        };
        std::thread first (automate, 1), second (automate, 2);
        first.join();
        second.join();
        pumpMessagesFor (50);
        audio.stop();

        check (area, bundle.name, "two host threads set all " + juce::String (numOwnParameters) + " at random while audio runs", outOfRange == 0 && audio.blocks > 0,
               juce::String (audio.blocks.load()) + " blocks, " + juce::String (outOfRange.load()) + " reads out of range");
        check (area, bundle.name, "audio stays bit-identical during automation", audio.mismatches == 0,
               juce::String (audio.mismatches.load()) + " of " + juce::String (audio.blocks.load()) + " blocks differ");
    }
    instance->releaseResources();

    int outOfRange = 0;
    juce::String badReads;
    for (auto* parameter : parameters)
    {
        const auto read = parameter->getValue();
        if (! (read >= 0.0f && read <= 1.0f))
        {
            ++outOfRange;
            badReads << parameter->getName (100) << "=" << read << " ";
        }
    }
    check (area, bundle.name, "all " + juce::String (numOwnParameters) + " read back within 0..1", outOfRange == 0, badReads);

    // Text the parameter produces reads back to a value that produces the same text.
    int textFailures = 0, textCases = 0;
    juce::String firstTextFailure;
    juce::Random random (99);
    for (auto* parameter : parameters)
    {
        std::vector<float> values { 0.0f, 1.0f, 0.5f, parameter->getDefaultValue() };
        for (int i = 0; i < 8; ++i)
            values.push_back (random.nextFloat());

        for (const auto value : values)
        {
            ++textCases;
            const auto text = parameter->getText (value, 100);
            const auto parsed = parameter->getValueForText (text);
            const auto again = parameter->getText (parsed, 100);
            if (text.isEmpty() || again != text || ! (parsed >= 0.0f && parsed <= 1.0f))
            {
                if (textFailures++ == 0)
                    firstTextFailure = parameter->getName (100) + ": " + juce::String (value) + " -> \"" + text + "\" -> "
                                     + juce::String (parsed) + " -> \"" + again + "\"";
            }
        }
    }
    check (area, bundle.name, "getText/getValueForText round trips", textFailures == 0,
           juce::String (textCases) + " cases" + (textFailures == 0 ? juce::String() : ", " + juce::String (textFailures) + " bad, first " + firstTextFailure));
}

//==============================================================================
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

juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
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
        const char* const oddValues[] { "", "nan", "inf", "-inf", "1e308", "-1e308", "999999999999", "-1", "2",
                                        "0x10", "abc", "\xc3\x28", "0.5.5", "  7  " };
        for (const auto* odd : oddValues)
        {
            auto copy = *xml;
            std::function<void (juce::XmlElement&)> replace = [&] (juce::XmlElement& e)
            {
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
        "<x/>", "<" + rootTag + "/>", "<PARAMETERS/>", "<PARAM id=\"energy\" value=\"1\"/>",
        "<" + rootTag + "><" + rootTag + "/></" + rootTag + ">",
        "<" + rootTag + "><PARAM id=\"\" value=\"1\"/><PARAM value=\"1\"/><PARAM id=\"energy\"/></" + rootTag + ">",
        "<" + rootTag + "><PARAM id=\"energy\" value=\"nan\"/><PARAM id=\"energy\" value=\"5\"/></" + rootTag + ">",
        "<" + rootTag + ">" + firstChild + firstChild + firstChild + "</" + rootTag + ">",
        "<" + rootTag + " version=\"99\" id=\"x\">text only</" + rootTag + ">",
        deep, manyAttributes,
    };
    for (const auto& text : xmlCases)
        blobs.push_back ({ "odd XML", binaryOf (text) });

    return blobs;
}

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
    const auto runOneBlock = [&] (juce::AudioPluginInstance& instance)
    {
        // LV2 reads its control ports while it runs.
        instance.prepareToPlay (48000.0, 512);
        const auto ok = passesThrough (instance, 2, 512, audioRandom);
        instance.releaseResources();
        return ok;
    };
    // The host keeps what it set; the plug-in snaps the continuous ones to their 0.01 grid, and
    // switches and choices are set here to their ends.
    const auto randomise = [&random] (const std::vector<juce::AudioProcessorParameter*>& list)
    {
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->setValueNotifyingHost (isContinuous (i) ? random.nextFloat() : (float) random.nextInt (2));
    };
    const auto firstDifferenceBetween = [] (const std::vector<juce::AudioProcessorParameter*>& a,
                                            const std::vector<juce::AudioProcessorParameter*>& b) -> juce::String
    {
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
    const auto holdsTheSourceSettings = [&] (juce::AudioPluginInstance& instance) -> juce::String
    {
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
    check (area, bundle.name, "state from another instance restores all " + juce::String (numOwnParameters), roundTripFailures == 0,
           "10 random settings, " + juce::String (roundTripFailures) + " differ" + difference);
    if (bundle.name == "LV2" && staleHostViews > 0)
        note (area, bundle.name, "host's view of switches and choices after a restore",
              juce::String (staleHostViews) + " of 10 restores leave the host's cached value behind the plug-in's (framework LV2 hosting), first " + staleView);
    else
        check (area, bundle.name, "host sees the restored values", staleHostViews == 0, staleView);

    juce::MemoryBlock valid;
    source->getStateInformation (valid);

    StateCodec codec;
    codec.format = bundle.name;
    const auto inner = codec.unwrap (valid);
    if (! check (area, bundle.name, "plug-in blob found in the host state", inner.getSize() > 8,
                 juce::String ((int) inner.getSize()) + " bytes" + (inner.getSize() > 8 ? juce::String() : " in " + valid.toString().substring (0, 1500).replace ("\n", " "))))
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

    check (area, bundle.name, "corrupted and random blobs ignored or applied", outOfRange == 0 && badAudio == 0,
           juce::String (applied) + " blobs, " + juce::String (outOfRange) + " values out of range, " + juce::String (badAudio) + " bad blocks" + firstBad);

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
        check (area, bundle.name, "corrupted length in the wrapper's private data ignored", crashed == 0,
               juce::String (crashed) + " of " + juce::String (tried) + " cases crash inside the framework's VST3 wrapper");
    }
}

//==============================================================================
// The parameter values in the plug-in's own document inside a host state, by identifier.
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
    const auto runOneBlock = [&]
    {
        // LV2 reads its control ports while it runs.
        instance->prepareToPlay (48000.0, 512);
        passesThrough (*instance, 2, 512, audioRandom);
        instance->releaseResources();
    };
    const auto write = [&] (float value)
    {
        for (auto* s : switches)
            s->setValue (value);
        runOneBlock();
    };

    // The number written before saving and the one written before restoring. On the same side
    // of 0.5 the restore finds each switch at the state it names already.
    struct Case { float saved, overwritten; };
    const Case cases[] { { 0.277f, 0.3f }, { 0.723f, 0.9f }, { 0.277f, 0.8f }, { 0.723f, 0.1f },
                         { 0.5f, 0.99f }, { 0.49f, 0.01f }, { 0.0f, 0.2f }, { 1.0f, 0.6f } };

    int heldWrong = 0, restoredWrong = 0, restoredAtTheHostsNumber = 0, viewsOfTheNumberSent = 0, viewsWrong = 0;
    juce::String held, restored, view;
    const auto checkHeld = [&] (const juce::String& when, float expected)
    {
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
    check (area, bundle.name, "switches hold the state that an in-between number selects", heldWrong == 0,
           counted + (held.isEmpty() ? juce::String() : ", " + juce::String (heldWrong) + " wrong, first " + held));

    // The framework's LV2 hosting does not read switches back from the plug-in after a restore
    // (see the row on the host's view after a restore); a VST3 host reads every value back.
    if (bundle.name == "LV2" && restoredWrong > 0 && restoredWrong == restoredAtTheHostsNumber && heldWrong == 0)
        note (area, bundle.name, "restored switches read back 0 or 1",
              counted + ", the framework's LV2 hosting shows its own last number in " + juce::String (restoredWrong)
              + " while the plug-in holds 0 or 1, first " + restored);
    else
        check (area, bundle.name, "restored switches read back 0 or 1", restoredWrong == 0,
               counted + (restored.isEmpty() ? juce::String() : ", " + juce::String (restoredWrong) + " wrong, first " + restored));

    if (viewsWrong == 0 && viewsOfTheNumberSent > 0 && heldWrong == 0)
        note (area, bundle.name, "host's view of a switch that it wrote",
              "the framework's hosting keeps the number it sent (" + view + ") while the plug-in holds 0 or 1");
    else
        check (area, bundle.name, "host's view of a switch that it wrote", viewsWrong == 0, view);
}

//==============================================================================
int openFileDescriptors()
{
    return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");
}

void checkManyInstances (Bundle& bundle)
{
    const juce::String area = "16 instances";
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < 16; ++i)
        if (auto instance = instantiate (bundle))
            instances.push_back (std::move (instance));

    if (! check (area, bundle.name, "16 instances in one process", instances.size() == 16, juce::String ((int) instances.size())))
        return;

    std::vector<juce::AudioPluginInstance*> raw;
    for (auto& instance : instances)
    {
        instance->prepareToPlay (48000.0, 256);
        raw.push_back (instance.get());
    }

    OpenCounter pageOpens (bundle.pageIndex);
    const auto logFile = updateLog();
    const auto processesBefore = webProcesses().size();
    const auto descriptorsBefore = openFileDescriptors();
    {
        AudioThread audio (raw, 2, 256);
        std::vector<std::unique_ptr<OpenEditor>> editors;
        for (auto& instance : instances)
        {
            editors.push_back (std::make_unique<OpenEditor> (*instance));
            pumpMessagesFor (30);
        }

        const auto allEditors = std::all_of (editors.begin(), editors.end(), [] (auto& e) { return e->editor != nullptr; });
        check (area, bundle.name, "16 editors open", allEditors);

        const auto allUp = pumpMessagesUntil ([&] { return webProcesses().size() >= processesBefore + 16 && pageOpens.count() >= 16; }, 90000);
        check (area, bundle.name, "one browser process per editor", webProcesses().size() == processesBefore + 16,
               juce::String ((int) webProcesses().size()) + " browser processes");
        check (area, bundle.name, "the page loads in each", allUp && pageOpens.count() >= 16,
               "index.html served " + juce::String (pageOpens.count()) + " times");

        pumpMessagesUntil ([&] { return countLines (logFile, "update check start") > 0 && countLines (logFile, "") >= 2; }, 20000);
        pumpMessagesFor (500);
        const auto attempts = countLines (logFile, "update check start");
        check (area, bundle.name, "exactly one updater attempt in the process", attempts == 1,
               juce::String (attempts) + " \"update check start\" lines in " + logFile.getFullPathName());

        pumpMessagesFor (300);
        audio.stop();
        check (area, bundle.name, "every instance processes bit-identically meanwhile", audio.mismatches == 0 && audio.blocks >= 16,
               juce::String (audio.blocks.load()) + " blocks, " + juce::String (audio.mismatches.load()) + " differ");
        editors.clear();
    }

    pumpMessagesFor (200);
    for (auto& instance : instances)
        instance->releaseResources();
    instances.clear();
    const auto gone = pumpMessagesUntil ([&] { return webProcesses().size() == processesBefore; }, 20000);
    check (area, bundle.name, "browser processes end with their instances", gone, juce::String ((int) webProcesses().size()) + " left");
    const auto descriptorsAfter = openFileDescriptors();
    check (area, bundle.name, "no file descriptors left per instance", descriptorsAfter - descriptorsBefore < 16,
           juce::String (descriptorsBefore) + " open before, " + juce::String (descriptorsAfter) + " after");
}

//==============================================================================
void checkEditor (Bundle& bundle, int cycles)
{
    const juce::String area = "editor";
    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, "instantiates", instance != nullptr))
        return;

    instance->prepareToPlay (48000.0, 256);
    OpenCounter pageOpens (bundle.pageIndex);
    const auto before = webProcesses();
    {
        AudioThread audio ({ instance.get() }, 2, 256);
        std::set<int> seen;
        int openFailures = 0;
        for (int i = 0; i < cycles; ++i)
        {
            OpenEditor window (*instance);
            openFailures += window.editor == nullptr ? 1 : 0;
            if (i == 0)
                pumpMessagesUntil ([&] { return webProcesses().size() > before.size() && pageOpens.count() > 0; }, 30000);
            pumpMessagesFor (40);
            for (auto pid : webProcesses())
                if (before.count (pid) == 0)
                    seen.insert (pid);
        }
        pumpMessagesFor (200);
        const auto loads = pageOpens.count();
        audio.stop();

        check (area, bundle.name, "open and close " + juce::String (cycles) + " times while audio runs", openFailures == 0 && audio.mismatches == 0,
               juce::String (audio.blocks.load()) + " blocks meanwhile");
        check (area, bundle.name, "one web host throughout", seen.size() == 1,
               juce::String ((int) seen.size()) + " browser processes seen");
        check (area, bundle.name, "the page is loaded once and kept", loads == 1, "index.html served " + juce::String (loads) + " times");
    }

    if (bundle.negotiatesLayouts)
    {
        OpenEditor window (*instance);
        pumpMessagesFor (200);
        struct SizeCase { int w, h; };
        const SizeCase sizes[] { { 640, 386 }, { 8192, 8192 }, { 639, 385 }, { 100, 50 }, { 9000, 9000 }, { 20000, 300 }, { 1024, 666 } };
        juce::String readBack;
        bool allWithin = true;
        for (const auto& s : sizes)
        {
            window.editor->setSize (s.w, s.h);
            pumpMessagesFor (150);
            const auto w = window.editor->getWidth(), h = window.editor->getHeight();
            readBack << s.w << "x" << s.h << "->" << w << "x" << h << " ";
            allWithin = allWithin && w >= 640 && h >= 386 && w <= 8192 && h <= 8192;
        }
        check (area, bundle.name, "resize to the limits and beyond stays within 640x386..8192x8192", allWithin, readBack.trim());
    }

    instance->releaseResources();
}

// Ends the run with a failure when a step does not come back in time: a hang is what it checks.
class Watchdog
{
public:
    Watchdog (juce::String whatIn, int seconds, std::set<int> processesToKillIn)
        : what (std::move (whatIn)), processesToKill (std::move (processesToKillIn)),
          thread ([this, seconds]
          {
              std::unique_lock lock (mutex);
              if (! woken.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
              {
                  std::cerr << "FAILED  " << what << ": no return within " << seconds << " s" << std::endl;
                  for (const auto pid : processesToKill)
                      kill (pid, SIGKILL);
                  _exit (1);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::scoped_lock lock (mutex);
            done = true;
        }
        woken.notify_one();
        thread.join();
    }

private:
    juce::String what;
    std::set<int> processesToKill;
    std::mutex mutex;
    std::condition_variable woken;
    bool done = false;
    std::thread thread;
};

enum class Ending { editorOpen, fullscreen, browserStopped, browserKilled };

void checkDestroyWithEditorOpen (Bundle& bundle, Ending ending)
{
    const juce::String area = "editor";
    const juce::String what = ending == Ending::fullscreen       ? "destroy with the editor in fullscreen"
                            : ending == Ending::browserStopped   ? "destroy with its browser process stopped"
                            : ending == Ending::browserKilled    ? "destroy after its browser process was killed"
                                                                 : "destroy with the editor open";
    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, what + ": instantiates", instance != nullptr))
        return;

    instance->prepareToPlay (48000.0, 256);
    AudioThread audio ({ instance.get() }, 2, 256);
    const auto before = webProcesses();
    auto window = std::make_unique<OpenEditor> (*instance);
    if (! check (area, bundle.name, what + ": editor opens", window->editor != nullptr))
        return;

    pumpMessagesUntil ([&] { return webProcesses().size() > before.size(); }, 30000);
    pumpMessagesFor (1500);

    if (ending == Ending::fullscreen)
    {
        const auto coveringBefore = xprobe::countScreenCoveringWindows();
        const auto w = window->editor->getWidth(), h = window->editor->getHeight();
        // The bar along the bottom ends with the FULLSCREEN button.
        xprobe::clickAt (w - 6 - 65, h - 13);
        const auto entered = pumpMessagesUntil ([&] { return xprobe::countScreenCoveringWindows() > coveringBefore; }, 10000);
        check (area, bundle.name, "FULLSCREEN button opens a window over the whole screen", entered,
               juce::String (xprobe::countScreenCoveringWindows()) + " covering windows on " + juce::String (xprobe::describe()));
    }

    std::set<int> stopped;
    if (ending == Ending::browserStopped || ending == Ending::browserKilled)
    {
        // A browser that hangs never reads the request to quit; one that crashed leaves the
        // plug-in writing into a pipe that nobody reads.
        const auto now = webProcesses();
        std::set_difference (now.begin(), now.end(), before.begin(), before.end(), std::inserter (stopped, stopped.end()));
        for (const auto pid : stopped)
            kill (pid, ending == Ending::browserStopped ? SIGSTOP : SIGKILL);
    }

    {
        const Watchdog watchdog ("[" + area + " / " + bundle.name + "] " + what, 30, stopped);
        // The host's message thread keeps running while the browser does not answer (the
        // plug-in keeps feeding it frames meanwhile).
        if (! stopped.empty())
            pumpMessagesFor (4000);

        // A DAW removing a track: the window and the plug-in go in one go.
        audio.stop();
        window.reset();
        instance.reset();
    }

    const auto gone = pumpMessagesUntil ([&] { return webProcesses() == before; }, 20000);
    pumpMessagesFor (300);
    check (area, bundle.name, what + ": browser process ends", gone);
    check (area, bundle.name, what + ": no window is left over the screen", xprobe::countScreenCoveringWindows() == 0,
           juce::String (xprobe::countScreenCoveringWindows()) + " covering windows");
}
}

//==============================================================================
int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);

    // The plug-in keeps its packs and its update log in the user's application data: a fresh
    // folder for every run, so that the log holds this process's attempts only.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vexilune-conformance", "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int exitCode = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        const auto haveDisplay = xprobe::open();
        if (haveDisplay)
            xprobe::installTolerantErrorHandler();
        check ("setup", "-", "X display with XTEST", haveDisplay, haveDisplay ? xprobe::describe() : juce::String ("run through scripts/with-display.sh"));

        auto bundles = builtBundles();
        for (auto& bundle : bundles)
            check ("setup", bundle.name, "bundle built", bundle.path.isDirectory() && bundle.pageIndex.existsAsFile(), bundle.path.getFullPathName());

        const auto wanted = [&] (const char* name) { return args.isEmpty() || args.contains (name); };
        for (auto& bundle : bundles)
        {
            if (wanted ("scan")) checkScan (bundle);
            if (wanted ("processing")) checkProcessing (bundle);
            if (wanted ("parameters")) checkParameters (bundle);
            if (wanted ("state"))
            {
                checkState (bundle);
                checkSwitches (bundle);
            }
        }

        if (haveDisplay)
        {
            auto& vst3 = bundles[0];
            auto& lv2 = bundles[1];
            if (wanted ("instances")) checkManyInstances (vst3);
            if (wanted ("editor"))
            {
                checkEditor (vst3, 50);
                checkDestroyWithEditorOpen (vst3, Ending::editorOpen);
                checkDestroyWithEditorOpen (vst3, Ending::fullscreen);
                checkDestroyWithEditorOpen (vst3, Ending::browserStopped);
                checkDestroyWithEditorOpen (vst3, Ending::browserKilled);
                checkEditor (lv2, 10);
                checkDestroyWithEditorOpen (lv2, Ending::editorOpen);
            }
            if (wanted ("instances") && wanted ("editor"))
            {
                // The VST3 and LV2 modules are separate binaries, each with its own updater.
                const auto attempts = countLines (updateLog(), "update check start");
                check ("16 instances", "VST3+LV2", "one updater attempt per loaded module", attempts == 2, juce::String (attempts) + " attempts");
            }
        }
        if (xprobe::errorCount() > 0)
            note ("editor", "-", "X errors tolerated, as a DAW's handler does",
                  juce::String (xprobe::errorCount()) + ", first " + juce::String (xprobe::firstError()));
        xprobe::close();

        printTable();
        exitCode = std::any_of (results.begin(), results.end(), [] (const auto& r) { return ! r.passed; }) ? 1 : 0;
    }

    home.deleteRecursively();
    return exitCode;
}
