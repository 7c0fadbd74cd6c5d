#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Second test configuration: the whole suite built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, plus the libFuzzer targets,
# each run for a bounded number of inputs over a copy of its seed corpus; in
# build-sanitize/. Then the tests that run rows and designs on several
# threads (--jobs), under ThreadSanitizer, in build-sanitize-threads/. Any
# sanitizer report fails the run.
#
# The arithmetic must come out as in the gcc build: the top-level flags keep
# -ffp-contract=off (clang would contract by default) and no fast-math, and
# long double stays the x87 format; the exact-value tests check it.
# MAGLOOP_JOBS=n builds and tests with n jobs instead of one per processor.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
MAGLOOP_EXTRA_PACKAGES="clang libclang-rt-14-dev" MAGLOOP_INSTALL_ONLY=1 "$root/scripts/setup.sh"
jobs=${MAGLOOP_JOBS:-$(nproc 2>/dev/null || echo 2)}
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMAGLOOP_SANITIZE=ON -DMAGLOOP_FUZZ=ON -DMAGLOOP_BENCH=OFF -DMAGLOOP_REQUIRE_VTERM=ON
cmake --build "$root/build-sanitize" -j "$jobs"
cd "$root/build-sanitize"
# Every report ends the process with an error; leaks are reports too.
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1 \
  ctest --output-on-failure -j "$jobs" --timeout 600
# The threads: every program's sweep and the design search on several jobs.
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-sanitize-threads" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMAGLOOP_SANITIZE_THREADS=ON -DMAGLOOP_BENCH=OFF
cmake --build "$root/build-sanitize-threads" -j "$jobs" --target sweep_jobs_tests cmdline_tests magloop_design_tests
cd "$root/build-sanitize-threads"
TSAN_OPTIONS=halt_on_error=1:abort_on_error=1 tests/sweep_jobs_tests
TSAN_OPTIONS=halt_on_error=1:abort_on_error=1 cmdline/tests/cmdline_tests --gtest_filter='SweepJobs*'
TSAN_OPTIONS=halt_on_error=1:abort_on_error=1 magloop-build/tests/magloop_design_tests
