#!/usr/bin/env bash
# Checks the package `make deb` left in BUILD/deb (build by default): lintian without
# an error or a warning, then the package unpacked into a scratch root, its manual
# page and copyright file there, and the cvx installed there run: its --version, then
# the package's own test (debian/tests/sample-export), which builds cvx and mkbase
# from this tree and compares the two cvx's runs on the sample base.
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
version=$(cd "$root" && dpkg-parsechangelog -S Version)
package="$build/deb/cvx_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"

if [ ! -f "$package" ]; then
  echo "check-package: there is no $package; run make deb first" >&2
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

# As autopkgtest runs it, with the unpacked root's cvx first on PATH.
PATH="$scratch/root/usr/bin:$PATH" AUTOPKGTEST_TMP="$scratch/autopkgtest" "$root/debian/tests/sample-export"
echo "package $package: lintian clean; the installed cvx $version passes debian/tests"
