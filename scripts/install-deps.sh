#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libicu-dev libsqlite3-dev libpugixml-dev
          libpq-dev postgresql libgtest-dev libgmock-dev googletest libbenchmark-dev libacl1-dev attr ccache
          nlohmann-json3-dev g++-mingw-w64-x86-64-posix clang libclang-rt-14-dev
          libpango1.0-dev libcairo2-dev fonts-open-sans
          wine wine64 dpkg-dev tcl)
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
