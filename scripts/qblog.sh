#!/usr/bin/env bash
# Runs QbLog with the given switches on the default emulated host (or the
# one QB_HOST_ROOT names), building it first when needed. Installs only what
# the build needs (the tests' packages come with scripts/test.sh).
#   scripts/qblog.sh -WPDOFF
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
scripts/install-deps.sh --build
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f build/build.ninja ]; then
  # A first run: the program and its tools only, with the build's progress.
  echo "building QbLog (first run, a few minutes)..." >&2
  cmake -S . -B build -G Ninja -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF >/dev/null
  cmake --build build >&2
else
  # Later runs: quiet unless something fails.
  if ! log=$(cmake --build build 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
  fi
fi
exec "$here/build/bin/QbLog" "$@"
