#!/usr/bin/env bash
# Builds into BUILD_DIR (default: build) when anything changed.
#   scripts/build.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Worktrees of the repository share one compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
dir=${BUILD_DIR:-build}
# Tests on, whatever a first run of scripts/qblog.sh configured.
extra=(-DQB_BUILD_TESTS=ON -DQB_BUILD_BENCH=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=${BUILD_DIR:-build-asan}
  extra=(-DQB_BUILD_TESTS=ON -DQB_SANITIZE=ON -DQB_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir"
