#include "audio/VexiluneProcessor.h"
#include "support/PageDriver.h"
#include "support/ProcessProbes.h"
#include "web/BridgeScripts.h"
#include "web/ParameterEcho.h"
#include "web/ResourceProvider.h"
#include "web/VexiluneWebHost.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

juce::File contentIndex()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Resources/web/index.html");
}

void editorOpening()
{
    std::printf ("== web host and editor\n");
    // The resource provider reads every request afresh from disk.
    conformance::OpenCounter pageOpens (contentIndex());

    auto start = Clock::now();
    auto processor = std::make_unique<VexiluneProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    const auto constructed = millisecondsSince (start);
    pumpMessagesUntil ([&pageOpens] { return pageOpens.count() > 0; },
                       30000);
    const auto firstRequest = millisecondsSince (start);
    auto* host = processor->getOrCreateWebHost();
    waitForFixturePage (*host->browser);

    processor->editorBeingDeleted (editor.get());
    editor.reset();

    start = Clock::now();
    editor.reset (processor->createEditorIfNeeded());
    const auto second = millisecondsSince (start);

    std::printf ("first editor: constructed in %.1f ms, page's first request after %.1f ms\n", constructed, firstRequest);
    std::printf ("second editor on the running web host: %.2f ms (%.2f %% of the first)\n", second, 100.0 * second / firstRequest);

    processor->editorBeingDeleted (editor.get());
    editor.reset();
}

void tickCost()
{
    std::printf ("== bridge tick on the message thread\n");
    VexiluneProcessor processor;
    ParameterEcho echo (processor.parameters);
    juce::String frameScript;
    for (size_t i = 0; i < processor.spectrumBytes.size(); ++i)
        processor.spectrumBytes[i] = (juce::uint8) (255 - i % 200); // three-digit values: the longest frames
    WaveformSnapshot waveform; // two channels of five-character samples: the longest waveform
    waveform.numChannels = WaveformSnapshot::maxChannels;
    for (auto& channel : waveform.samples)
        channel.fill (-1.0f);

    echo.collect();
    auto* energy = processor.parameters.getParameter ("energy");

    constexpr int ticks = 20000;
    const auto start = Clock::now();
    for (int tick = 0; tick < ticks; ++tick)
    {
        bridge::writeFrameScript (frameScript, processor.spectrumBytes, waveform, 128.0, true);
        energy->setValueNotifyingHost ((float) (tick % 100) / 100.0f); // one parameter moves every tick
        const auto script = echo.collect();
        juce::ignoreUnused (script);
    }
    const auto perTick = millisecondsSince (start) * 1000.0 / ticks;
    std::printf ("frame build + echo check: %.2f us per tick, %.3f %% of the 33 ms period (goal below 0.5 %%)\n",
                 perTick,
                 100.0 * perTick / 33000.0);
}

void framesReceived()
{
    std::printf ("== frames that the page receives with audio running\n");
    auto processor = std::make_unique<VexiluneProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* host = processor->getOrCreateWebHost();
    waitForFixturePage (*host->browser);

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        processor->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; running; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                buffer.setSample (0, i, std::sin ((float) (block * 512 + i) * 0.05f));
                buffer.setSample (1, i, 0.0f);
            }
            processor->processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (10667)); // real time at 48 kHz
        } });

    const auto before = (int) evaluateInPage (*host->browser, "window.__test.frames").value_or (0);
    const auto start = Clock::now();
    pumpMessagesFor (10000);
    const auto seconds = millisecondsSince (start) / 1000.0;
    const auto frames = (int) evaluateInPage (*host->browser, "window.__test.frames").value_or (0) - before;
    running = false;
    audio.join();

    std::printf ("%d frames in %.1f s: %.1f frames per second (nominal 15)\n", frames, seconds, frames / seconds);
    processor->editorBeingDeleted (editor.get());
    editor.reset();
}

void providerThroughput()
{
    std::printf ("== resource provider\n");
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vexilune-bench", "");
    root.createDirectory();
    juce::MemoryBlock megabyte (1 << 20, true);
    root.getChildFile ("big.bin").replaceWithData (megabyte.getData(), megabyte.getSize());

    constexpr int requests = 300;
    size_t bytes = 0;
    const auto start = Clock::now();
    for (int i = 0; i < requests; ++i)
        bytes += loadResource (root, "/big.bin")->data.size();
    const auto seconds = millisecondsSince (start) / 1000.0;
    root.deleteRecursively();

    std::printf ("1 MB file: %.2f ms per request, %.0f MB/s\n", seconds * 1000.0 / requests, (double) bytes / (1 << 20) / seconds);
}
}

extern "C" __attribute__ ((visibility ("default"))) int vexiluneRunModule (int, char**)
{
    juce::ScopedJuceInitialiser_GUI juce;
    editorOpening();
    tickCost();
    framesReceived();
    providerThroughput();
    return 0;
}
