#!/usr/bin/env bash
# The same trees built into an ISO 9660 + Joliet image by `wavecast burn --image`,
# `genisoimage -J -o` and `xorriso -as mkisofs -J`, in the same run: wall time,
# the ratio ours/theirs (goal <= 1.0) and peak memory (max RSS).
#   bench/iso_image.sh [BUILD_TREE]
#   ISO_BENCH_BIG_MIB (1024) and ISO_BENCH_BIG_FILES (2000): the big-file tree;
#   ISO_BENCH_SMALL_FILES (20000): the small-file tree; ISO_BENCH_RUNS (2): best of.
set -euo pipefail
tree=${1:-build}
wavecast=$(cd "$tree" && pwd)/program/wavecast
big_mib=${ISO_BENCH_BIG_MIB:-1024}
big_files=${ISO_BENCH_BIG_FILES:-2000}
small_files=${ISO_BENCH_SMALL_FILES:-20000}
runs=${ISO_BENCH_RUNS:-2}
for tool in genisoimage xorriso /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "iso_image.sh: $tool is missing (scripts/install-deps)"; exit 1; }
done
[ -x "$wavecast" ] || { echo "iso_image.sh: build wavecast first ($wavecast)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/iso-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Big files: big_files files of equal size, 100 to a folder.
per_file_kib=$(( big_mib * 1024 / big_files ))
mkdir -p "$work/big"
head -c $(( per_file_kib * 1024 )) /dev/urandom > "$work/seed"
for (( i = 0; i < big_files; i++ )); do
  folder="$work/big/folder_$(( i / 100 ))"
  mkdir -p "$folder"
  cp "$work/seed" "$folder/track number $i.bin"
done
# Small files: 1 to 4 KiB, 500 to a folder.
mkdir -p "$work/small"
head -c 4096 /dev/urandom > "$work/seed"
for (( i = 0; i < small_files; i++ )); do
  folder="$work/small/group_$(( i / 500 ))"
  [ -d "$folder" ] || mkdir -p "$folder"
  head -c $(( 1024 + (i % 4) * 1024 )) "$work/seed" > "$folder/small file $i.txt"
done

# One run: prints "seconds max_rss_kib"; the image is removed afterwards.
measure() {
  local output=$1; shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/log" || { cat "$work/log"; exit 1; }
  rm -f "$output"
  cat "$work/time"
}
best() {
  local best_time="" best_rss=0 result
  for (( r = 0; r < runs; r++ )); do
    result=$(measure "$@")
    set -- "$@"
    local t=${result% *} m=${result#* }
    if [ -z "$best_time" ] || awk "BEGIN{exit !($t < $best_time)}"; then best_time=$t; fi
    (( m > best_rss )) && best_rss=$m
  done
  echo "$best_time $best_rss"
}

report() {
  local name=$1 source=$2
  cat -- "$source"/*/* >/dev/null  # the same warm cache for everyone
  local ours genis xorr
  ours=$(best "$work/out.iso" "$wavecast" burn --data "$source" --image "$work/out.iso")
  genis=$(best "$work/out.iso" genisoimage -quiet -J -o "$work/out.iso" "$source")
  xorr=$(best "$work/out.iso" xorriso -as mkisofs -quiet -J -o "$work/out.iso" "$source")
  # Replacing an existing image, wavecast flushes the new one to disk before it
  # renames it into place; the other tools leave theirs in the page cache. These
  # rows compare that case with the same flush for everyone.
  local ours_replacing genis_sync xorr_sync
  ours_replacing=$(best "$work/out.iso" sh -c ': > "$1" && exec "$2" burn --data "$3" --image "$1"' sh "$work/out.iso" "$wavecast" "$source")
  genis_sync=$(best "$work/out.iso" sh -c 'genisoimage -quiet -J -o "$1" "$2" && sync "$1"' sh "$work/out.iso" "$source")
  xorr_sync=$(best "$work/out.iso" sh -c 'xorriso -as mkisofs -quiet -J -o "$1" "$2" && sync "$1"' sh "$work/out.iso" "$source")
  awk -v name="$name" -v o="$ours" -v g="$genis" -v x="$xorr" -v r="$ours_replacing" -v gs="$genis_sync" -v xs="$xorr_sync" 'BEGIN {
    split(o, a, " "); split(g, b, " "); split(x, c, " "); split(r, f, " "); split(gs, d, " "); split(xs, e, " ");
    printf "%s\n", name;
    printf "  new image\n";
    printf "    wavecast burn --image       %7.2f s  peak %7.1f MiB\n", a[1], a[2] / 1024;
    printf "    genisoimage -J              %7.2f s  peak %7.1f MiB  ratio %.2f\n", b[1], b[2] / 1024, (b[1] > 0 ? a[1] / b[1] : 0);
    printf "    xorriso -as mkisofs -J      %7.2f s  peak %7.1f MiB  ratio %.2f\n", c[1], c[2] / 1024, (c[1] > 0 ? a[1] / c[1] : 0);
    printf "  replacing an image (flushed to disk)\n";
    printf "    wavecast burn --image       %7.2f s  peak %7.1f MiB\n", f[1], f[2] / 1024;
    printf "    genisoimage -J, then sync   %7.2f s  peak %7.1f MiB  ratio %.2f\n", d[1], d[2] / 1024, (d[1] > 0 ? f[1] / d[1] : 0);
    printf "    xorriso -J, then sync       %7.2f s  peak %7.1f MiB  ratio %.2f\n", e[1], e[2] / 1024, (e[1] > 0 ? f[1] / e[1] : 0);
  }'
}

echo "ISO image build, best of $runs runs (ratio = wavecast time / tool time; goal <= 1.0)"
report "$big_files files / $big_mib MiB" "$work/big"
report "$small_files small files (1-4 KiB)" "$work/small"
