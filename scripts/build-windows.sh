#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 into BUILD_DIR (default:
# build-windows): QbLog.exe, qbfakeapp.exe and the test programs land in its
# bin/ folder. SQLite and pugixml come from scripts/fetch-windows-deps.sh.
#   scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
deps=$(scripts/fetch-windows-deps.sh)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
dir=${BUILD_DIR:-build-windows}
# The blank database templates are SQLite files, the same on every system:
# a host build of their maker writes them.
host_tools=$dir/host-tools
mkdir -p "$host_tools"
if [ ! -x "$host_tools/qbdbtemplate" ] || [ tools/dbtemplate/main.cpp -nt "$host_tools/qbdbtemplate" ]; then
  g++ -std=c++20 -O1 tools/dbtemplate/main.cpp -lsqlite3 -o "$host_tools/qbdbtemplate"
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQB_WINDOWS_DEPS="$deps" \
  -DQB_HOST_DBTEMPLATE="$PWD/$host_tools/qbdbtemplate" >/dev/null
cmake --build "$dir"
