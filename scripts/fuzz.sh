#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (the framework too, with
# -fsanitize=fuzzer-no-link,address,undefined) and runs each for a bounded time, starting from
# the seeds in fuzz/corpus/<target>/. Prints the executions per target; exits non-zero when a
# target finds a crash or a broken property (the input is kept in build-fuzz/findings/).
# Usage: scripts/fuzz.sh [seconds per target, default 20] [target...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_state fuzz_page_commands fuzz_core_update fuzz_unzip fuzz_versions fuzz_resource_path)
build="$here/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DVEXILUNE_BUILD_FUZZ=ON -DVEXILUNE_BUILD_TESTS=OFF -DVEXILUNE_BUILD_BENCH=OFF -DVEXILUNE_BUILD_PAGE=OFF
fi
ninja -C "$build" "${targets[@]}"

# The update target talks to its own loopback server only; no proxy may step in between.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
export no_proxy=127.0.0.1,localhost
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$here/fuzz/ubsan.supp

status=0
summary=()
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$work" "$findings"
  log="$build/$target.log"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/" \
       "$work" "$here/fuzz/corpus/$target" >"$log" 2>&1; then
    result=ok
  else
    result="FOUND (see $log, input in $findings/)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  summary+=("$(printf '%-20s %12s runs %8s/s  %s' "$target" "${runs:-?}" "${rate:-?}" "$result")")
done

printf '\n%-20s %17s %10s  %s\n' target executions rate result
printf '%s\n' "${summary[@]}"
exit $status
