#!/usr/bin/env bash
# Compiles every platform interface header for Windows with MinGW-w64, so the
# contract keeps building beside <windows.h> for the Win32 backend:
# - each header on its own (it is self-contained);
# - all of them after the backend's SDK header, and the check of the
#   interface's numbers against the SDK (src/platform/win32/sdk_constants.cpp);
# - no name an interface header uses is still a macro after the SDK header
#   (the A/W names such as CreateFile must be undefined there).
#   scripts/check-windows-headers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=""
for candidate in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
  if command -v "$candidate" >/dev/null; then cxx=$candidate; break; fi
done
if [ -z "$cxx" ]; then
  echo "check-windows-headers: no MinGW-w64 compiler (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
flags=(-std=c++20 -Wall -Wextra -Werror -fsyntax-only -Isrc)
sdk=src/platform/win32/windows_sdk.h
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

headers=(src/platform/*.h)
export cxx work
printf '%s\n' "${flags[@]}" > "$work/flags"

# Each header alone.
for h in "${headers[@]}"; do
  name=$(basename "$h" .h)
  printf '#include "platform/%s.h"\n' "$name" > "$work/alone_$name.cpp"
done
# Every header after the SDK header.
{
  echo "#include \"platform/win32/windows_sdk.h\""
  for h in "${headers[@]}"; do echo "#include \"platform/$(basename "$h")\""; done
} > "$work/beside_sdk.cpp"
cp src/platform/win32/sdk_constants.cpp "$work/sdk_constants.cpp"

fail=0
if ! ls "$work"/*.cpp | xargs -P "$(nproc)" -I{} sh -c \
    '$cxx $(cat "$work/flags") "$1" 2>"$1.err" || { cat "$1.err" >&2; exit 1; }' _ {}; then
  fail=1
fi

# Names of the interface headers (comments and string literals left out)
# that are macros once the SDK header is in.
printf '#include "platform/win32/windows_sdk.h"\n' > "$work/macros.cpp"
"$cxx" -std=c++20 -Isrc -dM -E "$work/macros.cpp" | awk '{ sub(/\(.*/, "", $2); print $2 }' |
  sort -u > "$work/macros.txt"
for h in "${headers[@]}"; do
  "$cxx" -std=c++20 -fpreprocessed -E -P "$h" 2>/dev/null | grep -v '^[[:space:]]*#' |
    sed -E 's/"([^"\\]|\\.)*"//g' | grep -oE '\b[A-Za-z_][A-Za-z0-9_]*\b' |
    sort -u | comm -12 - "$work/macros.txt" | sed "s|^|$h: |"
done > "$work/clashes.txt"
if [ -s "$work/clashes.txt" ]; then
  echo "check-windows-headers: these names are macros beside <windows.h>; undefine them in $sdk" \
       "or rename them:" >&2
  cat "$work/clashes.txt" >&2
  fail=1
fi

if ((fail)); then
  echo "check-windows-headers: FAILED" >&2
  exit 1
fi
echo "check-windows-headers: ${#headers[@]} interface headers compile for Windows"
