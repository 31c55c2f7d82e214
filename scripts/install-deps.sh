#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
#   scripts/install-deps.sh           everything (build, tests, Windows build, fuzzing)
#   scripts/install-deps.sh --build   only what building QbLog and its tools needs
set -euo pipefail
build=(cmake ninja-build g++ pkg-config libicu-dev libsqlite3-dev libpugixml-dev libacl1-dev attr ccache libpq-dev
       nlohmann-json3-dev libcli11-dev libpango1.0-dev libcairo2-dev fonts-open-sans)
# Unit and end-to-end tests, benchmarks, the Windows cross build and its
# tests under Wine (dpkg-dev and tcl make the Windows build's SQLite), fuzzing.
tests=(libgtest-dev libgmock-dev googletest libbenchmark-dev
       g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev tcl
       clang libclang-rt-14-dev postgresql)
packages=("${build[@]}")
[ "${1:-}" = "--build" ] || packages+=("${tests[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
