#!/usr/bin/env bash
# Cross-builds the Windows programs and runs their tests under Wine, in a
# fresh headless prefix made once for this run (Wine's null graphics driver:
# real windows and messages, no screen).
#   scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/qbwine-XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko download: nothing here needs .NET or a browser engine.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
start=$SECONDS
# One wine server for the whole run, so each program starts quickly.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: the Wine prefix was not made" >&2
  exit 1
fi
echo "test-windows: Wine prefix ready in $((SECONDS - start)) s"
(cd "${BUILD_DIR:-build-windows}" && ctest --output-on-failure -j "$(nproc)")
