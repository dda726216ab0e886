#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time, starting from the seeds in
# fuzz/corpus/<target>/, in build-asan/ (clang, AddressSanitizer + UndefinedBehaviorSanitizer
# with libFuzzer's coverage; scripts/sanitize.sh configures and builds it). Prints the
# executions per target; exits non-zero when a target finds a crash or a broken property (the
# input is kept in build-asan/findings/<target>/).
# Usage: scripts/fuzz.sh [seconds per target, default 20] [target...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(cd "$here/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
build="$here/build-asan"
"$here/scripts/sanitize.sh" asan-build >/dev/null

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
