#!/usr/bin/env bash
# Sanitizer runs, each in a build folder of its own:
#   build-asan/  clang, AddressSanitizer + UndefinedBehaviorSanitizer (Debug at -O1, so the framework's
#                leak detector is on), also instrumented for libFuzzer so that the fuzz targets
#                share the build: the unit tests with leak checking, the host conformance suite
#                (its host and the bundles it loads are both built so), then every fuzz target
#                for a bounded time (scripts/fuzz.sh).
#   build-tsan/  gcc, ThreadSanitizer: the audio thread writing the spectrum while the bridge's
#                reader builds frames from it (vexilune_spectrum_race).
# Usage: scripts/sanitize.sh [asan] [tsan] [asan-build]   (asan and tsan when none is named;
#        asan-build only configures and builds build-asan)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(asan tsan)

configure() { # folder, C compiler, C++ compiler, build type, compile flags, link flags, cmake arguments...
  local folder=$1 cc=$2 cxx=$3 type=$4 flags=$5 link=$6
  shift 6
  [ -f "$here/$folder/build.ninja" ] && return 0
  CC=$cc CXX=$cxx cmake -S "$here" -B "$here/$folder" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link" \
    -DVEXILUNE_BUILD_PAGE=OFF -DVEXILUNE_BUILD_BENCH=OFF "$@"
}

build_asan() {
  configure build-asan clang clang++ Debug "-O1 -fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer" \
    "-fsanitize=address,undefined -fuse-ld=lld" -DVEXILUNE_BUILD_FUZZ=ON
  ninja -C "$here/build-asan" vexilune_unit vexilune_conformance vexilune_fuzz
}

status=0
for run in "${runs[@]}"; do
  case $run in
    asan-build) build_asan ;;
    asan)
      build_asan
      export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$here/fuzz/ubsan.supp
      # Leak checking stays on for the unit tests. The suite's process also runs the plug-in's
      # WebKit view, whose GLib/GTK caches live until exit and would all read as leaks; there
      # the framework's own leak detector speaks (a ctest failure pattern).
      ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$here/build-asan" -R '^unit$' --output-on-failure || status=1
      ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$here/build-asan" -R '^conformance(-editors)?$' --output-on-failure || status=1
      "$here/scripts/fuzz.sh" 20 || status=1
      ;;
    tsan)
      configure build-tsan gcc g++ RelWithDebInfo "-fsanitize=thread" "-fsanitize=thread"
      ninja -C "$here/build-tsan" vexilune_spectrum_race
      TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$here/build-tsan" -R '^spectrum-race$' --output-on-failure || status=1
      ;;
    *) echo "unknown run: $run" >&2; exit 2 ;;
  esac
done
exit $status
