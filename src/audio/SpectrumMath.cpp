#include "audio/SpectrumMath.h"

#include <cmath>

namespace spectrum
{
float levelFromMagnitude (float unscaledMagnitude) noexcept
{
    const auto magnitude = unscaledMagnitude * magnitudeScale;
    // Silence never reaches the logarithm.
    const auto decibels = magnitude > 0.0f ? juce::jmax (20.0f * std::log10 (magnitude), floorDb)
                                           : floorDb;
    return juce::jlimit (0.0f, 1.0f, (decibels - floorDb) / spanDb);
}

float smoothLevel (float previous, float level) noexcept
{
    // 1 - 0.72 worked out in single precision, not the float nearest 0.28.
    constexpr float gain = 1.0f - smoothing;
    return previous * smoothing + level * gain;
}

juce::uint8 levelToByte (float smoothedLevel) noexcept
{
    return (juce::uint8) (juce::roundToInt (smoothedLevel * 255.0f) & 0xff);
}
}
