#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A sine wave centred on one FFT bin of a 2048-point transform, loud enough (-6 dBFS in the
// bin) to sit above the -30 dB ceiling of the byte scale.
inline void fillWithBinTone (juce::AudioBuffer<float>& buffer, int bin, int startSample)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, (float) std::sin (juce::MathConstants<double>::twoPi * bin * (startSample + i) / 2048.0));
}

// Deterministic noise in -amplitude..amplitude.
inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}
