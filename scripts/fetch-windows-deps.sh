#!/usr/bin/env bash
# Fetches the sources of SQLite and pugixml for the Windows build from
# Debian's source packages, checks them against pinned hashes and prepares
# them (Debian's patches applied, SQLite's amalgamation made with tclsh).
# They are kept outside the repository, in QB_WINDOWS_DEPS (default
# ~/.cache/quillbox/windows-deps), and fetched only once per machine.
#   scripts/fetch-windows-deps.sh        prints the prepared folder
set -euo pipefail
cd "$(dirname "$0")/.."

# Pinned source packages: version and the SHA-256 of every file apt-get
# source downloads for it.
sqlite_version=3.40.1-2+deb12u2
pugixml_version=1.13-0.2
hashes="
ee3459ae9d00939741c7708fc1b8ce1bde12d8c3fb1dfa005bbbc8651d884e23  sqlite3_3.40.1-2+deb12u2.dsc
aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655  sqlite3_3.40.1.orig.tar.xz
a5e95a18d1b59729278860559ded78751b9163ffb5bb906c5cd24c015f71d5fd  sqlite3_3.40.1.orig-www.tar.xz
0843bc12e4364076477935ce313a6d0796fd899a989ff18ebb6545540e10e4ca  sqlite3_3.40.1-2+deb12u2.debian.tar.xz
f0ef481b50b6d01b04269fe109a2cace8d9dad6f6eb089f1c9aac5a0913aa7c2  pugixml_1.13-0.2.dsc
5c5ad5d7caeb791420408042a7d88c2c6180781bf218feca259fd9d840a888e1  pugixml_1.13.orig.tar.gz
15ad5e40790d0155f6d4d55b7dd382974264d04e328de800a65e9fa5d5e8fb5d  pugixml_1.13-0.2.debian.tar.xz
"
# The prepared folder's name changes with any pin, so a changed pin never
# reuses an old preparation.
stamp=$(printf '%s' "$sqlite_version $pugixml_version $hashes" | sha256sum | cut -c1-16)
base=${QB_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/quillbox/windows-deps}
out=$base/$stamp
if [ -f "$out/ready" ]; then
  echo "$out"
  exit 0
fi

for tool in dpkg-source tclsh make cc; do
  command -v "$tool" >/dev/null || { echo "fetch-windows-deps: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
rm -rf "$out"
mkdir -p "$out/apt/lists/partial" "$out/apt/cache/archives/partial" "$out/download"

# A private apt configuration with deb-src entries for the suites the
# machine's own lists use; the machine's configuration stays untouched.
suites=$(apt-get indextargets --format '$(SITE) $(RELEASE)' 2>/dev/null | sort -u)
if [ -z "$suites" ]; then
  apt-get update -qq
  suites=$(apt-get indextargets --format '$(SITE) $(RELEASE)' | sort -u)
fi
grep -E 'debian(-security)?/? ' <<<"$suites" | while read -r site suite; do
  echo "deb-src ${site%/} $suite main"
done > "$out/apt/sources.list"
opts=(-o Dir::Etc::SourceList="$out/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
      -o Dir::State::Lists="$out/apt/lists" -o Dir::Cache="$out/apt/cache"
      -o APT::Sandbox::User="$(id -un)")
echo "fetch-windows-deps: fetching sqlite3 $sqlite_version and pugixml $pugixml_version" >&2
apt-get "${opts[@]}" -qq update
(cd "$out/download" &&
 apt-get "${opts[@]}" -qq source --download-only "sqlite3=$sqlite_version" "pugixml=$pugixml_version" >/dev/null)
if ! (cd "$out/download" && sha256sum --quiet --strict -c <<<"$(sed '/^$/d' <<<"$hashes")"); then
  echo "fetch-windows-deps: the downloaded sources do not match the pinned hashes" >&2
  exit 1
fi
rm -rf "$out/apt"

work=$out/work
mkdir -p "$work"
dpkg-source --no-check -x "$out/download/sqlite3_${sqlite_version}.dsc" "$work/sqlite3" >/dev/null
dpkg-source --no-check -x "$out/download/pugixml_${pugixml_version}.dsc" "$work/pugixml" >/dev/null

# SQLite's amalgamation (sqlite3.c, sqlite3.h) is generated from its tree.
mkdir -p "$work/sqlite3-build" "$out/sqlite3"
(cd "$work/sqlite3-build" && "$work/sqlite3/configure" --disable-tcl >configure.log 2>&1 &&
 make sqlite3.c >make.log 2>&1) || {
  echo "fetch-windows-deps: making the SQLite amalgamation failed; see $work/sqlite3-build" >&2
  exit 1
}
cp "$work/sqlite3-build/sqlite3.c" "$work/sqlite3-build/sqlite3.h" "$out/sqlite3/"
mkdir -p "$out/pugixml"
cp "$work/pugixml/src/pugixml.cpp" "$work/pugixml/src/pugixml.hpp" "$work/pugixml/src/pugiconfig.hpp" \
   "$out/pugixml/"
rm -rf "$work"
touch "$out/ready"
echo "$out"
