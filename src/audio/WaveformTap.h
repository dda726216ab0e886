#pragma once

#include "PageContract.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cmath>

// The latest samples of each channel, oldest first, each finite and within -1..1.
struct WaveformSnapshot
{
    static constexpr int length = pagecontract::waveformValues;
    static constexpr int maxChannels = pagecontract::waveformChannels;

    int numChannels = 0;
    std::array<std::array<float, (size_t) length>, (size_t) maxChannels> samples {};
};

// Keeps the latest samples of up to two channels on the audio thread and publishes them after
// every block; any other thread reads the latest published snapshot. Publishing is a sequence
// lock over atomics: the audio thread never waits, allocates or calls the system, and a reader
// that overlaps a publication reads again.
class WaveformTap
{
public:
    static constexpr int length = WaveformSnapshot::length;
    static constexpr int maxChannels = WaveformSnapshot::maxChannels;

    WaveformTap() noexcept
    {
        for (auto& channel : published)
            for (auto& sample : channel)
                sample.store (0.0f, std::memory_order_relaxed);
    }

    // Audio thread: forgets the samples gathered so far; the last snapshot stays published
    // until the next block.
    void reset() noexcept
    {
        for (auto& channel : ring)
            channel.fill (0.0f);
        writeIndex = 0;
    }

    // Audio thread: takes one block of numChannels channels (those past the first two are left
    // out) and publishes the latest samples.
    void push (const float* const* channels, int numChannels, int numSamples) noexcept
    {
        const auto used = juce::jlimit (0, maxChannels, numChannels);

        // Only the last `length` samples of a long block can be in the snapshot.
        for (int i = juce::jmax (0, numSamples - length); i < numSamples; ++i)
        {
            for (int channel = 0; channel < maxChannels; ++channel)
                ring[(size_t) channel][(size_t) writeIndex] = channel < used ? sanitise (channels[channel][i]) : 0.0f;

            writeIndex = (writeIndex + 1) % length;
        }

        publish (used);
    }

    // Any thread but the audio thread: the latest published snapshot.
    WaveformSnapshot latest() const noexcept
    {
        WaveformSnapshot snapshot;

        for (int attempt = 0; attempt < maxReadAttempts; ++attempt)
        {
            const auto before = sequence.load (std::memory_order_acquire);
            snapshot.numChannels = publishedChannels.load (std::memory_order_relaxed);
            for (size_t channel = 0; channel < (size_t) maxChannels; ++channel)
                for (size_t i = 0; i < (size_t) length; ++i)
                    snapshot.samples[channel][i] = published[channel][i].load (std::memory_order_relaxed);

            std::atomic_thread_fence (std::memory_order_acquire);
            if ((before & 1) == 0 && sequence.load (std::memory_order_relaxed) == before)
                break;
        }

        return snapshot;
    }

private:
    static float sanitise (float sample) noexcept
    {
        return std::isfinite (sample) ? juce::jlimit (-1.0f, 1.0f, sample) : 0.0f;
    }

    // A publication takes microseconds and comes once a block, so a reader that keeps
    // overlapping them is rare; after this many tries it keeps its last, mixed, read.
    static constexpr int maxReadAttempts = 4;

    void publish (int numChannels) noexcept
    {
        const auto start = sequence.load (std::memory_order_relaxed);
        sequence.store (start + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        publishedChannels.store (numChannels, std::memory_order_relaxed);
        for (size_t channel = 0; channel < (size_t) maxChannels; ++channel)
            for (size_t i = 0; i < (size_t) length; ++i)
                published[channel][i].store (ring[channel][(size_t) (writeIndex + (int) i) % (size_t) length], std::memory_order_relaxed);

        sequence.store (start + 2, std::memory_order_release);
    }

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<juce::uint32>::is_always_lock_free);

    // Audio thread only: the ring of the latest samples, writeIndex at the oldest.
    std::array<std::array<float, (size_t) length>, (size_t) maxChannels> ring {};
    int writeIndex = 0;

    // Odd while a publication is under way.
    std::atomic<juce::uint32> sequence { 0 };
    std::atomic<int> publishedChannels { 0 };
    std::array<std::array<std::atomic<float>, (size_t) length>, (size_t) maxChannels> published;

    JUCE_DECLARE_NON_COPYABLE (WaveformTap)
};
