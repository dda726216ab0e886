#!/usr/bin/env bash
# Runs the benchmarks of a built tree and prints their figures.
set -euo pipefail
build=$(cd "$(dirname "$0")/.." && pwd)/build
"$build/bench/vexilune_bench_audio"
for engine in builtin fftw; do
  echo "== frame floor with the $engine FFT"
  "$build/bench/vexilune_bench_fft_$engine" --benchmark_format=console | grep frameFloor
done
