#!/usr/bin/env bash
# Runs the benchmarks of a built tree (./scripts/build.sh first) and prints their figures.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build/bench
"$build/vexilune_bench_audio" --benchmark_color=false
for engine in builtin fftw; do
  echo "== one frame's floor with the $engine FFT"
  "$build/vexilune_bench_fft_${engine}_artefacts/Release/vexilune_bench_fft_$engine" --benchmark_color=false 2>&1 | grep frameFloor
done
HOME=$(mktemp -d) https_proxy=http://127.0.0.1:9 "$here/scripts/with-display.sh" 1 "$build/vexilune_bench_web"
"$build/vexilune_bench_scenes"
echo "== core bundle install"
no_proxy=127.0.0.1 "$build/vexilune_bench_update"
if [ -x "$build/vexilune_bench_export" ]; then
  HOME=$(mktemp -d) https_proxy=http://127.0.0.1:9 "$here/scripts/with-display.sh" 1 "$build/vexilune_bench_export"
fi
