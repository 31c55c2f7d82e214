#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the build with
# AddressSanitizer and UndefinedBehaviorSanitizer; and compiles the platform's
# interface headers for Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scripts/build.sh
scripts/check-windows-headers.sh
(cd build && ctest --output-on-failure -j "$jobs")
scripts/build.sh --sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs")
