#pragma once

#include <juce_core/juce_core.h>

namespace spectrum
{
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder;
constexpr int numBins = fftSize / 2;
constexpr float magnitudeScale = 1.0f / (float) fftSize;
constexpr float floorDb = -100.0f;
constexpr float spanDb = 70.0f;
constexpr float smoothing = 0.72f;

// Level 0..1 of one transform magnitude: -100 dB and below give 0, -30 dB and above give 1.
float levelFromMagnitude (float unscaledMagnitude) noexcept;

// One smoothing step, in single precision as the page's byte sequence expects.
float smoothLevel (float previous, float level) noexcept;

juce::uint8 levelToByte (float smoothedLevel) noexcept;
}
