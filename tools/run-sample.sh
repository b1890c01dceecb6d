#!/usr/bin/env bash
# `make run`: writes the bundled sample message base under the build directory and
# exports every board of it into one text file there, in the terminal when there is one.
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
base="$build/sample-base"
output=SAMPLE.TXT

rm -rf "$base"
# The sample installation lives on drive C:, which is mapped to the base directory.
"$build/mkbase" --dos-root 'C:\' "$root/samples/sample-base.txt" "$base"
rm -f "$build/$output"

status=0
(cd "$build" && CV="$base" CVX_DRIVE_C="$base" "$build/cvx" EXPORT -B '*' -OUT "$output") || status=$?

if [ -f "$build/$output" ]; then
  # CVX_TEXT, when set, chose the file's form.
  text=${CVX_TEXT:-}
  case "${text,,}" in
    utf8 | utf-8)
      echo "Exported to $build/$output (UTF-8, LF line ends)."
      echo "To read it: less '$build/$output'" ;;
    *)
      echo "Exported to $build/$output (code page 437, CR LF line ends)."
      echo "To read it: iconv -f CP437 -t UTF-8 '$build/$output' | tr -d '\r' | less" ;;
  esac
else
  echo "No export was written (cvx exit status $status)." >&2
fi
exit "$status"
