#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// True inside the build's LV2 description generator, which makes an editor only to ask
// whether it can be resized and must not start a browser or the updater.
bool isDescribingLv2Bundle();

// The stand-in editor for that question: resizable like the real one, with nothing inside.
class DescriptionEditor final : public juce::AudioProcessorEditor
{
public:
    explicit DescriptionEditor (juce::AudioProcessor&);
};
