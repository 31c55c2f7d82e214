#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the build with
# AddressSanitizer and UndefinedBehaviorSanitizer; a short run of every fuzz
# target (clang, libFuzzer, the same sanitizers); compiles the platform's
# interface headers for Windows; then cross-builds the Windows programs and
# runs their tests under Wine. Each part says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# install-deps.sh installs PostgreSQL: its tests must run here, not skip.
export QB_REQUIRE_PG=1
part() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "test.sh: $name took $((SECONDS - start)) s"
}
part "normal build" scripts/build.sh
part "Windows header check" scripts/check-windows-headers.sh
part "normal tests" bash -c "cd build && ctest --output-on-failure -j $jobs"
part "sanitizer build" scripts/build.sh --sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
part "sanitizer tests" bash -c "cd build-asan && ctest --output-on-failure -j $jobs"
unset ASAN_OPTIONS UBSAN_OPTIONS
part "fuzzing" scripts/fuzz.sh --ci
part "Windows build and tests under Wine" scripts/test-windows.sh
