#include "FrameFloor.h"
#include "audio/VexiluneProcessor.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
constexpr int blockSize = 512;
constexpr int blocksPerSecond = 48000 / blockSize; // 93 blocks: 47616 samples

void processBlockPerSecondOfAudio (benchmark::State& state)
{
    VexiluneProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (3);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, random.nextFloat() - 0.5f);
    juce::MidiBuffer midi;

    for (auto _ : state)
        for (int block = 0; block < blocksPerSecond; ++block)
            processor.processBlock (buffer, midi);

    state.counters["seconds_of_audio"] = blocksPerSecond * blockSize / 48000.0;
}

// The floor for the same amount of audio: one frame's work per 2048 samples.
void frameFloorPerSecondOfAudio (benchmark::State& state)
{
    FrameFloor floor;
    const auto frames = blocksPerSecond * blockSize / 2048.0;
    double owed = 0.0;

    for (auto _ : state)
    {
        owed += frames;
        for (; owed >= 1.0; owed -= 1.0)
            floor.run();
    }
}

// Keeps each benchmark's time per iteration for the ratio printed at the end.
// CPU time rather than wall time, so that other work on the machine does not skew the ratio.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : benchmark::ConsoleReporter (OO_Tabular) {}

    std::map<std::string, double> times;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
};
}

BENCHMARK (processBlockPerSecondOfAudio)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (frameFloorPerSecondOfAudio)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    const auto process = reporter.times["processBlockPerSecondOfAudio"];
    const auto floor = reporter.times["frameFloorPerSecondOfAudio"];
    if (process > 0.0 && floor > 0.0)
        std::printf ("\nCPU time, in the same run:\n"
                     "processBlock: %.1f us per second of stereo 48 kHz audio (%.4f %% of one core)\n"
                     "floor:        %.1f us for the same audio (window + 2048-point FFT + 1024 log10 per frame)\n"
                     "ratio:        %.2fx the floor (goal: at most 1.3x)\n",
                     process,
                     process / 1.0e4,
                     floor,
                     process / floor);
    return 0;
}
