#pragma once

#include "PageContract.h"
#include "audio/SpectrumMath.h"
#include "audio/WaveformTap.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// The text of every script that the plug-in runs in the page.
namespace bridge
{
using SpectrumBytes = std::array<std::atomic<juce::uint8>, (size_t) spectrum::numBins>;

// The page gets every n-th byte of the spectrum.
constexpr size_t binsPerValue = (size_t) spectrum::numBins / pagecontract::spectrumValues;
static_assert (binsPerValue * pagecontract::spectrumValues == (size_t) spectrum::numBins);

// The digits of a whole number from 0 up.
constexpr int decimalDigits (int value)
{
    return value < 10 ? 1 : 1 + decimalDigits (value / 10);
}

// Room for the longest waveform: every value at minus the scale, with its comma, in every channel.
constexpr int waveformScriptCapacity = 16 + pagecontract::waveformChannels * (2 + (2 + decimalDigits (pagecontract::waveformScale)) * pagecontract::waveformValues);

// Room for the longest frame: every spectrum value 255, the longest waveform, the tempo and
// the transport state.
constexpr int frameScriptCapacity = 64 + 4 * pagecontract::spectrumValues + waveformScriptCapacity + 64;

// Runs before the page's own scripts in every page that the browser loads.
juce::String userScript (bool standalone);

// Numbers as the page reads them: up to six significant digits, "." as the decimal point.
juce::String formatNumber (double value);

// Rebuilds script as the frame assignment: the page's spectrum values, the waveform (one array
// of whole numbers per channel, each sample times the scale), the tempo and the transport
// state. Appending stays within the room reserved up front.
void writeFrameScript (juce::String& script, const SpectrumBytes& spectrumBytes, const WaveformSnapshot& waveform, double bpm, bool playing);

// One parameter's call of the page's echo function.
juce::String echoPiece (const juce::String& parameterId, float value);

// Tells the page that the host restored a saved state whose page session is of generation.
juce::String sessionNoticeScript (juce::uint32 generation);

// Takes the page's command queue and empties it in one step; returns JSON text or ''.
const juce::String& queuePollScript();

// Takes the page's request to leave fullscreen and clears it in one step; returns a bool.
const juce::String& exitPollScript();

juce::String setFullscreenScript (bool on);

// Whether the page has drawn its first frame and said so; returns a bool.
const juce::String& readyPollScript();
}
