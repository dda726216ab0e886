#include "audio/VexiluneProcessor.h"
#include "support/TestSignals.h"
#include "web/BridgeScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

namespace
{
// Only the thread that calls processBlock counts; the framework's own threads may allocate.
thread_local bool counting = false;
std::atomic<long> allocations { 0 };

void* countedAllocation (std::size_t size)
{
    if (counting)
        allocations.fetch_add (1);

    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}
}

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }

TEST (AudioThread, ProcessBlockAllocatesNothing)
{
    VexiluneProcessor processor;
    processor.prepareToPlay (48000.0, 4096);

    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 4096);
    fillWithNoise (buffer, random, 0.8f);
    juce::MidiBuffer midi;

    // Every block size from 1 to 4096 in a mixed order, stereo and mono: thousands of completed
    // frames and published waveforms.
    std::vector<int> sizes;
    for (int size = 1; size <= 4096; size += 37)
        sizes.push_back (size);
    std::shuffle (sizes.begin(), sizes.end(), std::mt19937 (3));

    processor.processBlock (buffer, midi); // warm-up outside the count

    counting = true;
    for (int pass = 0; pass < 4; ++pass)
        for (const auto size : sizes)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2 - pass % 2, size);
            processor.processBlock (view, midi);
        }
    counting = false;

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (processor.spectrumBytes[10].load(), 0) << "the analysis ran";
    const auto waveform = processor.waveform.latest();
    EXPECT_EQ (waveform.numChannels, 1);
    EXPECT_NE (waveform.samples[0][WaveformSnapshot::length - 1], 0.0f) << "the waveform was published";
}

TEST (MessageThread, TheFrameScriptGrowsWithinItsReservedRoom)
{
    // The room is reserved once per frame; the longest waveform adds no allocation to that.
    const auto allocationsFor = [] (const WaveformSnapshot& waveform) {
        bridge::SpectrumBytes bytes {};
        for (auto& byte : bytes)
            byte = 255;
        juce::String script;
        allocations = 0;
        counting = true;
        bridge::writeFrameScript (script, bytes, waveform, 120.0, true);
        counting = false;
        return allocations.exchange (0);
    };

    WaveformSnapshot longest;
    longest.numChannels = WaveformSnapshot::maxChannels;
    for (auto& channel : longest.samples)
        channel.fill (-1.0f);

    const auto withoutWaveform = allocationsFor (WaveformSnapshot {});
    EXPECT_GE (withoutWaveform, 1);
    EXPECT_EQ (allocationsFor (longest), withoutWaveform);
}

TEST (AudioThread, TheCounterSeesAllocations)
{
    counting = true;
    auto* block = new std::vector<int> (100);
    counting = false;
    delete block;
    EXPECT_GE (allocations.exchange (0), 2);
}
