#!/usr/bin/env bash
# Configures build/ with Ninja and builds. Arguments: cmake options for the configuration
# (-DNAME=value) and build targets (--target NAME); without a target everything is built
# (plug-ins, standalone app, tests, benchmarks).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
configure=()
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --target) targets+=(--target "$2"); shift 2 ;;
    *) configure+=("$1"); shift ;;
  esac
done
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${configure[@]}" >/dev/null
cmake --build "$here/build" "${targets[@]}"
