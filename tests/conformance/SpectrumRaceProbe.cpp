// Built with -fsanitize=thread: the audio thread writes the spectrum, the tempo and the
// transport state while another thread reads them the way the page bridge does.
#include "audio/VexiluneProcessor.h"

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

    std::thread bridge ([&]
    {
        while (! audioDone)
        {
            long sum = 0;
            for (const auto& bin : processor.spectrumBytes)
                sum += bin.load (std::memory_order_relaxed);
            sum += processor.bpm.load() > 0.0 ? 1 : 0;
            sum += processor.playing.load() ? 1 : 0;
            checksum += sum;
            ++reads;
        }
    });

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
    bridge.join();
    processor.releaseResources();
    std::cout << "3000 blocks processed, " << reads.load() << " bridge reads (checksum " << checksum << ")" << std::endl;
    return 0;
}
