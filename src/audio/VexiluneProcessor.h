#pragma once

#include "audio/ParameterLayout.h"
#include "audio/SpectrumMath.h"
#include "audio/WaveformTap.h"
#include "web/PageSession.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

class VexiluneWebHost;

// Passes audio through untouched and keeps a smoothed spectrum, the latest samples, the host
// tempo and the transport state for the visuals page.
class VexiluneProcessor final : public juce::AudioProcessor
{
public:
    VexiluneProcessor();
    ~VexiluneProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Created on the first call (by the first editor) and kept until the processor goes.
    VexiluneWebHost* getOrCreateWebHost();

    // Written only by the audio thread; each element is read whole by the message thread.
    std::array<std::atomic<juce::uint8>, spectrum::numBins> spectrumBytes;
    std::atomic<double> bpm { 0.0 };
    std::atomic<bool> playing { false };
    // Pushed to only by the audio thread; the message thread reads its latest snapshot.
    WaveformTap waveform;

    juce::AudioProcessorValueTreeState parameters;
    // The page's cues, scene and effect, saved and restored with the parameters.
    PageSession pageSession;

private:
    void pushAnalysisSample (float sample) noexcept;
    void computeSpectrum() noexcept;

    std::unique_ptr<VexiluneWebHost> webHost;

    juce::dsp::FFT fft { spectrum::fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) spectrum::fftSize,
                                                 juce::dsp::WindowingFunction<float>::hann,
                                                 true,
                                                 0.0f };
    std::array<float, spectrum::fftSize> fifo {};
    std::array<float, 2 * spectrum::fftSize> fftData {};
    std::array<float, spectrum::numBins> smoothedLevels {};
    int fifoIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexiluneProcessor)
};
