// Built with -fsanitize=thread: the audio thread writes the spectrum, the waveform, the tempo
// and the transport state while another thread builds page frames from them, as the bridge does.
#include "audio/VexiluneProcessor.h"
#include "web/BridgeScripts.h"

#include <atomic>
#include <iostream>
#include <thread>

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    VexiluneProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    std::atomic<bool> audioDone { false };
    std::atomic<long> reads { 0 };
    long checksum = 0;

    std::thread reader ([&] {
        juce::String frame;
        frame.preallocateBytes (bridge::frameScriptCapacity);
        while (! audioDone)
        {
            bridge::writeFrameScript (frame, processor.spectrumBytes, processor.waveform.latest(), processor.bpm.load(), processor.playing.load());
            checksum += frame.length();
            ++reads;
        } });

    juce::Random random (1);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3000; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
        processor.processBlock (buffer, midi);
    }

    audioDone = true;
    reader.join();
    processor.releaseResources();
    std::cout << "3000 blocks processed, " << reads.load() << " frames built meanwhile (checksum " << checksum << ")" << std::endl;
    return 0;
}
