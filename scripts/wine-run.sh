#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix scripts/test-windows.sh
# made (WINEPREFIX), headless; the program's exit code is the script's.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
: "${WINEPREFIX:?scripts/test-windows.sh sets up the Wine prefix}"
export WINEDEBUG=${WINEDEBUG:--all}
# scripts/test-windows.sh may run Wine as another user, on its copy of the programs.
program=$1
shift
if [ -n "${QB_WINE_BIN:-}" ]; then program=$QB_WINE_BIN/${program##*/}; fi
exec ${QB_WINE_RUNAS:-} wine "$program" "$@"
