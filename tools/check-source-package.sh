#!/usr/bin/env bash
# Checks the source package `make source-package` left in BUILD/source (build by
# default): unpacked as a user of it would unpack it, it holds no build tree (no
# build directory, nothing a package build leaves in debian/, no CMake cache, no
# package) and no VCS file; then lintian, without an error or a warning.
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
version=$(cd "$root" && dpkg-parsechangelog -S Version)
dsc="$build/source/cvx_${version}.dsc"

if [ ! -f "$dsc" ]; then
  echo "check-source-package: there is no $dsc; run make source-package first" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Unsigned (-us), so dpkg-source's note that it is goes with the rest of what it says.
dpkg-source --no-copy -x "$dsc" "$scratch/cvx" >"$scratch/unpack.log" 2>&1 || { cat "$scratch/unpack.log" >&2; exit 1; }

unwanted=$(cd "$scratch/cvx" && find . -mindepth 1 \( \
  -name build -o -name 'build-*' -o -name 'obj-*' -o -name CMakeCache.txt -o -name CMakeFiles -o -name '*.deb' \
  -o -path ./debian/cvx -o -path ./debian/.debhelper -o -path ./debian/files -o -path './debian/*.substvars' \
  -o -path ./debian/debhelper-build-stamp \
  -o -name '.git*' -o -name .svn -o -name .hg -o -name .bzr -o -name CVS -o -name _darcs \) -print -prune | sort)
if [ -n "$unwanted" ]; then
  echo "check-source-package: $dsc holds what no source package should:" >&2
  echo "$unwanted" >&2
  exit 1
fi
files=$(cd "$scratch/cvx" && find . -type f | wc -l)
top=$(cd "$scratch/cvx" && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | sort | paste -sd ' ')
echo "source package $dsc: $files files, $(du -sh "$scratch/cvx" | cut -f1) unpacked; at the top: $top"

lintian --fail-on error,warning "$build/source/cvx_${version}_source.changes"
echo "source package $dsc: no build tree, no VCS file; lintian clean"
