#!/usr/bin/env bash
# Checks the package `make deb` left in BUILD/deb (build by default): lintian without
# an error or a warning, then the package unpacked into a scratch root, and the cvx
# installed there run: its --version, and an export of the sample base that must be
# the same bytes as the one of the build's own cvx. Needs BUILD/mkbase and BUILD/cvx.
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
version=$(cd "$root" && dpkg-parsechangelog -S Version)
package="$build/deb/cvx_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"

if [ ! -x "$build/cvx" ] || [ ! -x "$build/mkbase" ]; then
  echo "check-package: $build holds no cvx and mkbase to compare with; run make first" >&2
  exit 1
fi

lintian --fail-on error,warning "${package%.deb}.changes"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$package" "$scratch/root"
installed="$scratch/root/usr/bin/cvx"
[ -f "$scratch/root/usr/share/man/man1/cvx.1.gz" ] || { echo "the package has no manual page" >&2; exit 1; }
[ -f "$scratch/root/usr/share/doc/cvx/copyright" ] || { echo "the package has no copyright file" >&2; exit 1; }

first_line=$("$installed" --version | head -n 1)
expected="cvx $version (Corvane Message Tools 0.61)"
if [ "$first_line" != "$expected" ]; then
  echo "the installed cvx --version says '$first_line', not '$expected'" >&2
  exit 1
fi

"$build/mkbase" --dos-root 'C:\' "$root/samples/sample-base.txt" "$scratch/base" >/dev/null
export_sample() {  # PROGRAM OUTDIR
  mkdir -p "$2"
  (cd "$2" && CV="$scratch/base" CVX_DRIVE_C="$scratch/base" "$1" EXPORT -B '*' -OUT SAMPLE.TXT </dev/null)
}
export_sample "$installed" "$scratch/installed"
export_sample "$build/cvx" "$scratch/built"
cmp "$scratch/installed/SAMPLE.TXT" "$scratch/built/SAMPLE.TXT"
echo "package $package: lintian clean; the installed cvx $version exported the sample base ($(wc -c <"$scratch/installed/SAMPLE.TXT") bytes) as the build's does"
