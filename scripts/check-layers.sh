#!/usr/bin/env bash
# Fails when a source of one layer includes a layer above it, when anything
# above the platform includes an operating-system or window-system header or
# a platform backend's own header. Layer order, lowest first:
#   platform < utils < suite < data < ui < talk < organise < app
#   scripts/check-layers.sh [SRC_DIR]     (default: the repository's src/)
#   scripts/check-layers.sh --self-test   (shows that each kind of fault is found)
set -euo pipefail
layers=(platform utils suite data ui talk organise app)

# OS and window-system headers: only the platform speaks to the system.
os_headers='^(sys|linux|asm|bits|arpa|netinet|net|attr|acl|X11|gtk|gdk|glib|pango|cairo)/|^(unistd|fcntl|dirent|pthread|spawn|signal|dlfcn|poll|termios|pwd|grp|syslog|semaphore|mqueue|sched|libgen|glob|fnmatch|utime|wait|ftw|aio|execinfo|malloc|io|direct|process|cairo|pango)\.h$|^(windows|windef|winbase|winuser|winreg|winnt|winerror|winnetwk|winsock|winsock2|ws2tcpip|shlobj|shellapi|shobjidl|shlwapi|objbase|ole2|oleauto|olectl|aclapi|accctrl|sddl|tlhelp32|psapi|commctrl|commdlg|ntdef|ntstatus|knownfolders|propvarutil|wtypes)\.h$'

declare -A rank_of
for i in "${!layers[@]}"; do rank_of[${layers[$i]}]=$i; done

check() {
  local src=$1 faults=0 file line layer own target trank header
  while IFS= read -r line; do
    file=${line%%:*}
    line=${line#*:}
    layer=${file#"$src"/}
    layer=${layer%%/*}
    own=${rank_of[$layer]:--1}
    ((own >= 0)) || continue
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"/]+)/([^\"]*)\" ]]; then
      target=${BASH_REMATCH[1]}
      trank=${rank_of[$target]:--1}
      if ((trank > own)); then
        echo "$file: $layer includes the higher layer $target: ${BASH_REMATCH[1]}/${BASH_REMATCH[2]}"
        faults=$((faults + 1))
      elif ((own > 0)) && [ "$target" = platform ] && [[ ${BASH_REMATCH[2]} == */* ]]; then
        echo "$file: $layer includes a platform backend's own header: platform/${BASH_REMATCH[2]}"
        faults=$((faults + 1))
      fi
    elif ((own > 0)) && [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      if [[ ${header,,} =~ $os_headers ]]; then
        echo "$file: $layer includes the system header <$header>; only the platform may"
        faults=$((faults + 1))
      fi
    fi
  done < <(grep -rHE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.in' \
             '^[[:space:]]*#[[:space:]]*include' "$src" | sort)
  return $((faults > 0))
}

self_test() {
  local tmp out
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  mkdir -p "$tmp/ok/platform/emulated" "$tmp/ok/utils" "$tmp/ok/app"
  printf '#include <unistd.h>\n#include "platform/emulated/host_internal.h"\n' > "$tmp/ok/platform/emulated/a.cpp"
  printf '#include <string>\n#include "platform/files.h"\n' > "$tmp/ok/utils/b.h"
  printf '#include "utils/b.h"\n#include "platform/text.h"\n#include "data/c.h"\n' > "$tmp/ok/app/c.cpp"
  check "$tmp/ok" > "$tmp/out" || { echo "self-test: a clean tree was rejected:"; cat "$tmp/out"; return 1; }
  mkdir -p "$tmp/bad/utils" "$tmp/bad/data" "$tmp/bad/suite"
  printf '#include "suite/suite_env.h"\n' > "$tmp/bad/utils/up.h"
  printf '  #  include <sys/stat.h>\n#include <Windows.h>\n' > "$tmp/bad/data/os.cpp"
  printf '#include "platform/emulated/host.h"\n' > "$tmp/bad/suite/backend.cpp"
  if check "$tmp/bad" > "$tmp/out"; then echo "self-test: faults went unnoticed"; return 1; fi
  for expected in "utils includes the higher layer suite" "<sys/stat.h>" "<Windows.h>" \
                  "platform backend's own header: platform/emulated/host.h"; do
    grep -qF "$expected" "$tmp/out" || { echo "self-test: not reported: $expected"; cat "$tmp/out"; return 1; }
  done
  echo "check-layers self-test: every kind of fault is found"
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
  exit
fi
src=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}
if check "$src"; then
  echo "check-layers: no upward include, no system header above the platform"
else
  exit 1
fi
