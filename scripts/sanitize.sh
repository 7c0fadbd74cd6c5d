#!/bin/sh
# Second test configuration: the whole suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc, the same long double and no fast-math), in
# build-sanitize/. Any sanitizer report fails the run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMAGLOOP_SANITIZE=ON -DMAGLOOP_BENCH=OFF -DMAGLOOP_REQUIRE_VTERM=ON
cmake --build "$root/build-sanitize" -j "$jobs"
cd "$root/build-sanitize"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs" --timeout 600
