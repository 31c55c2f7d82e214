#!/usr/bin/env bash
# Runs QbLog with the given switches on the default emulated host (or the
# one QB_HOST_ROOT names), building it first when needed.
#   scripts/qblog.sh -WPDOFF
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/build.sh" >/dev/null
exec "$here/build/bin/QbLog" "$@"
