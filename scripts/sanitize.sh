#!/usr/bin/env bash
# Sanitizer runs, each in a build folder of its own:
#   build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer (gcc, Debug at -O1): the unit
#                tests and the host conformance suite, whose host loads the ASan-built bundles.
#   build-tsan/  ThreadSanitizer: the audio thread writing the spectrum while the bridge's
#                reader reads it (vexilune_spectrum_race).
# Usage: scripts/sanitize.sh [asan] [tsan]   (both when none is named)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(asan tsan)

configure() { # folder, sanitizer flags
  [ -f "$here/$1/build.ninja" ] && return 0
  cmake -S "$here" -B "$here/$1" -G Ninja -DCMAKE_BUILD_TYPE="$3" \
    -DCMAKE_C_FLAGS="$2" -DCMAKE_CXX_FLAGS="$2" \
    -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2" -DCMAKE_MODULE_LINKER_FLAGS="$2" \
    -DVEXILUNE_BUILD_PAGE=OFF -DVEXILUNE_BUILD_BENCH=OFF
}

status=0
for run in "${runs[@]}"; do
  case $run in
    asan)
      configure build-asan "-O1 -fsanitize=address,undefined -fno-omit-frame-pointer" Debug
      ninja -C "$here/build-asan" vexilune_unit vexilune_conformance
      # Leak checking stays on for the unit tests. The suite's process also runs the plug-in's
      # WebKit view, whose GLib/GTK caches live until exit and would all read as leaks.
      export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
      ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$here/build-asan" -R '^unit$' --output-on-failure || status=1
      ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$here/build-asan" -R '^conformance$' --output-on-failure || status=1
      ;;
    tsan)
      configure build-tsan "-fsanitize=thread" RelWithDebInfo
      ninja -C "$here/build-tsan" vexilune_spectrum_race
      TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$here/build-tsan" -R '^spectrum-race$' --output-on-failure || status=1
      ;;
    *) echo "unknown run: $run" >&2; exit 2 ;;
  esac
done
exit $status
