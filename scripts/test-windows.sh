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
mkdir -p "$WINEPREFIX"
# Make the prefix and choose the null graphics driver, then let that first
# server exit: it writes the registry, and the desktop process of the test
# run starts with the null driver already chosen.
wineboot --init >"$work/wineboot.log" 2>&1 || true
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$work/wineboot.log" 2>&1 || true
wineserver -w
if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ] ||
   ! grep -q '"Graphics"="null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  echo "test-windows: the Wine prefix was not made; what wine said:" >&2
  tail -n 20 "$work/wineboot.log" >&2
  exit 1
fi
# One wine server for the whole run, so each program starts quickly. Its
# service processes start here, not under ctest, whose output pipe they would
# otherwise hold open after the tests end.
wineserver -p
wineboot >>"$work/wineboot.log" 2>&1 </dev/null || true
echo "test-windows: Wine prefix ready in $((SECONDS - start)) s"
(cd "${BUILD_DIR:-build-windows}" && ctest --output-on-failure -j "$(nproc)")
