#include "FrameFloor.h"

#include <benchmark/benchmark.h>

// One analysis frame's floor with the FFT engine this binary was built with.
static void frameFloor (benchmark::State& state)
{
    FrameFloor floor;
    for (auto _ : state)
        floor.run();
}

BENCHMARK (frameFloor)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK_MAIN();
