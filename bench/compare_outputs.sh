#!/bin/sh
# compare_outputs.sh OLD_CVX NEW_CVX MKBASE WORK
#
# Runs two builds of cvx over the same generated and damaged message bases with a set
# of command lines (each output format among them) and compares what each run left: the checksum of every output file,
# the text of its boxes (headless, on standard error, without the "cvx: " lines that
# say the same in Unix terms) and its exit status. Prints one
# line per base and "same" or the differences at the end; exit status 1 when anything
# differs. For a change that must keep the output as it was, byte for byte.
set -eu
if [ $# -ne 4 ]; then
  echo "usage: compare_outputs.sh OLD_CVX NEW_CVX MKBASE WORK" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
mkbase=$(realpath "$3")
work=$4
rm -rf "$work"
mkdir -p "$work/bases"
work=$(realpath "$work")

# Generated bases: sizes and seeds; the largest as the benchmark has it. CONFIG.CV
# names the directory a base was written to, so each base is written where it stays.
generate() {  # name messages boards seed text-bytes
  "$mkbase" --generate --messages "$2" --boards "$3" --seed "$4" --text-bytes "$5" "$work/bases/$1" >/dev/null
}
small() { generate "$1" 1000 200 7 488000; }
medium() { generate "$1" 8000 30 9 3900000; }
large() { generate "$1" 32767 200 7 16000000; }
generate g1 1 1 3 300
generate g100 100 7 5 60000
small g1000
medium g8000
large g32767

# Damaged bases: files cut at a record, inside a record and to nothing, bytes
# overwritten in the middle, files far longer than anything can reach.
damage() {  # name size how
  "$2" "$1"
  (cd "$work/bases/$1" && eval "$3")
}
damage hdr_cut medium 'truncate -s 748000 MSGHDR.BBS'
damage hdr_torn medium 'truncate -s 748093 MSGHDR.BBS'
damage hdr_gone small 'truncate -s 0 MSGHDR.BBS'
damage txt_cut medium 'truncate -s 1000000 MSGTXT.BBS'
damage txt_torn large 'truncate -s 8000123 MSGTXT.BBS'
damage idx_torn medium 'truncate -s 12001 MSGIDX.BBS'
damage idx_long small 'head -c 300000 /dev/zero >> MSGIDX.BBS'
damage info_short small 'truncate -s 405 MSGINFO.BBS'
damage hdr_noise medium 'dd if=/dev/urandom of=MSGHDR.BBS bs=1 seek=200000 count=30000 conv=notrunc status=none'
damage txt_noise medium 'dd if=/dev/urandom of=MSGTXT.BBS bs=1 seek=500000 count=200000 conv=notrunc status=none'
damage idx_noise medium 'dd if=/dev/urandom of=MSGIDX.BBS bs=1 seek=3000 count=9000 conv=notrunc status=none'
damage info_noise small 'dd if=/dev/urandom of=MSGINFO.BBS bs=1 seek=6 count=400 conv=notrunc status=none'
damage hdr_long small 'head -c 7000000 /dev/urandom >> MSGHDR.BBS'
damage txt_long small 'head -c 40000000 /dev/urandom >> MSGTXT.BBS'

run_all() {  # cvx label
  for base in "$work"/bases/*/; do
    base=${base%/}
    name=$(basename "$base")
    n=0
    while read -r args; do
      n=$((n + 1))
      out="$work/out-$2/$name/$n"
      mkdir -p "$out"
      # shellcheck disable=SC2086
      status=0
      (cd "$out" && set -f && CV="$base" CVX_TRANSCRIPT=all exec "$1" EXPORT $args </dev/null >/dev/null 2>stderr) ||
        status=$?
      { grep -v '^cvx: ' "$out/stderr" || true; echo "status $status"; } >"$out/boxes.txt"
      rm "$out/stderr"
    done <<EOF
-B * -OUT ALL.TXT
-B * -MULTIPLE -OUT BOARD.TXT
-B 1 -OUT ONE.TXT
-B 3;7;30 -FIRST 100 -LAST 5000 -K -OUT RANGE.TXT
-B * -FROM SAMPLE -SUBJECT MODEM -OUT SOME.TXT
-B * -M -LAST 40 -OUT LOW.TXT
-B * -K --charset=utf8 -OUT UTF8.TXT
-B * --format=mbox -OUT ALL.MBOX
-B * -M -K --format=mbox -OUT BOARD.MBOX
-B * -K --format=jsonl -OUT ALL.JSONL
EOF
  done
  (cd "$work/out-$2" && find . -type f | sort | xargs sha256sum) >"$work/sums-$2.txt"
}
run_all "$old" old
run_all "$new" new
cut -d/ -f2 "$work/sums-old.txt" | uniq -c | awk '{ printf "%-12s %5d files\n", $2, $1 }'
if cmp -s "$work/sums-old.txt" "$work/sums-new.txt"; then
  echo "same: $(wc -l <"$work/sums-old.txt") files, boxes and statuses"
else
  echo "DIFFERENT:"
  diff "$work/sums-old.txt" "$work/sums-new.txt" | head -40
  exit 1
fi
