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
# Wine leaves a read-only file's refusal to the Unix permissions, which root
# passes; run as root, Wine runs as nobody, with a copy of the programs it
# can read (QB_WINE_AS_ROOT=1 keeps root).
export QB_WINE_RUNAS=""
if [ "$(id -u)" = 0 ] && [ -z "${QB_WINE_AS_ROOT:-}" ] && command -v setpriv >/dev/null &&
   id nobody >/dev/null 2>&1; then
  mkdir -p "$work/home"
  chown -R nobody: "$work"
  QB_WINE_RUNAS="setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups env HOME=$work/home"
  export QB_WINE_BIN=$work/bin
fi
as_wine_user() { $QB_WINE_RUNAS "$@"; }
cleanup() {
  as_wine_user wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
start=$SECONDS
as_wine_user mkdir -p "$WINEPREFIX"
# Make the prefix and choose the null graphics driver, then let that first
# server exit: it writes the registry, and the desktop process of the test
# run starts with the null driver already chosen.
as_wine_user wineboot --init >"$work/wineboot.log" 2>&1 || true
as_wine_user wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$work/wineboot.log" 2>&1 || true
as_wine_user wineserver -w
if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ] ||
   ! grep -q '"Graphics"="null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  echo "test-windows: the Wine prefix was not made; what wine said:" >&2
  tail -n 20 "$work/wineboot.log" >&2
  exit 1
fi
# One wine server for the whole run, so each program starts quickly. Its
# service processes start here, not under ctest, whose output pipe they would
# otherwise hold open after the tests end.
as_wine_user wineserver -p
as_wine_user wineboot >>"$work/wineboot.log" 2>&1 </dev/null || true
echo "test-windows: Wine prefix ready in $((SECONDS - start)) s"
if [ -n "${QB_WINE_BIN:-}" ]; then
  cp -r "${BUILD_DIR:-build-windows}/bin" "$QB_WINE_BIN"
  chown -R nobody: "$QB_WINE_BIN"
fi
(cd "${BUILD_DIR:-build-windows}" && ctest --output-on-failure -j "$(nproc)")
