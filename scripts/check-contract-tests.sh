#!/usr/bin/env bash
# Fails when a contract test of the platform (tests/platform/contract) includes
# a backend's own header or an operating-system header: those tests must build
# and run unchanged on every backend.
#   scripts/check-contract-tests.sh [DIR]
set -euo pipefail
dir=${1:-"$(cd "$(dirname "$0")/.." && pwd)/tests/platform/contract"}
bad='^[[:space:]]*#[[:space:]]*include[[:space:]]*("platform/[^"]+/|<(sys|acl|linux|X11)/|<(unistd|fcntl|spawn|signal|poll|dirent|pthread|dlfcn|windows|winbase|winreg|shlobj)\.h>)'
if grep -rnE --include='*.cpp' --include='*.h' "$bad" "$dir"; then
  echo "check-contract-tests: the includes above tie a contract test to one backend" >&2
  exit 1
fi
echo "check-contract-tests: the contract tests include only the platform's interface"
