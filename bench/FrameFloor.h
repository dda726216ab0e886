#pragma once

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

// The unavoidable work of one analysis frame: window, one 2048-point transform, 1024 log10.
struct FrameFloor
{
    juce::dsp::FFT fft { 11 };
    juce::dsp::WindowingFunction<float> window { 2048, juce::dsp::WindowingFunction<float>::hann, true, 0.0f };
    std::array<float, 2048> input {};
    std::array<float, 4096> data {};
    std::array<float, 1024> decibels {};

    FrameFloor()
    {
        juce::Random random (5);
        for (auto& value : input)
            value = random.nextFloat() - 0.5f;
    }

    void run()
    {
        std::copy (input.begin(), input.end(), data.begin());
        window.multiplyWithWindowingTable (data.data(), 2048);
        fft.performFrequencyOnlyForwardTransform (data.data(), false);
        for (size_t bin = 0; bin < decibels.size(); ++bin)
            decibels[bin] = 20.0f * std::log10 (data[bin] * (1.0f / 2048.0f) + 1.0e-9f);
        benchmark::DoNotOptimize (decibels.data());
    }
};

// Frames per second of audio at 48 kHz.
constexpr double framesPerSecondOfAudio = 48000.0 / 2048.0;
