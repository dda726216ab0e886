#include "audio/VexiluneProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout VexiluneProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto addContinuous = [&layout] (const char* id, const char* name, float defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                                 0.0f, 1.0f, defaultValue));
    };

    addContinuous ("energy",     "Energy",         0.5f);
    addContinuous ("chaos",      "Chaos",          0.3f);
    addContinuous ("depth",      "Depth",          0.5f);
    addContinuous ("pulse",      "Pulse",          0.4f);
    addContinuous ("bloom",      "Bloom",          0.3f);
    addContinuous ("psize",      "Particle Size",  0.027f);
    addContinuous ("vignette",   "Vignette",       0.65f);
    addContinuous ("stars",      "Stars",          0.5f);
    addContinuous ("webdist",    "Web Distance",   0.389f);
    addContinuous ("webbright",  "Web Brightness", 0.6f);
    addContinuous ("wavescale",  "Wave Scale",     0.4f);
    addContinuous ("wavesmooth", "Wave Smooth",    0.355f);
    addContinuous ("waveopac",   "Wave Opacity",   0.5f);
    addContinuous ("wavespeed",  "Wave Speed",     0.333f);
    addContinuous ("disp",       "Displacement",   0.1f);
    addContinuous ("dispspeed",  "Noise Speed",    0.25f);
    addContinuous ("orbit",      "Orbit",          0.24f);
    addContinuous ("breathe",    "Cam Breathe",    0.267f);
    addContinuous ("colorshift", "Color Shift",    0.15f);
    addContinuous ("bass",       "Bass React",     0.45f);
    addContinuous ("mid",        "Mid React",      0.25f);
    addContinuous ("high",       "High React",     0.2f);

    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "mode", 0 }, "Visual Mode", 0, 47, 0));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "palette", 0 }, "Palette", 0, 4, 0));

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "autopilot", 0 }, "Auto-Pilot", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "magic", 0 }, "Magic Mode", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "blitz", 0 }, "Blitz Mode", false));

    return layout;
}
