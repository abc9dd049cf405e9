#!/usr/bin/env bash
# A batch through `wavecast convert --jobs 2` against the same batch through
# `xargs -P 2` running the ffmpeg command-line tool, in the same run: best of N
# wall-clock times and their ratio, for long files (20 x 30 s; goal <= 1.10) and
# for many short ones (200 x 1 s; goal <= 1.25), where starting and scheduling
# converters is most of the work.
# Usage: bench/convert_vs_xargs_ffmpeg.sh [build-tree] [rounds]
set -euo pipefail
tree=${1:-build}
rounds=${2:-3}
wavecast="$tree/program/wavecast"
[ -x "$wavecast" ] && [ -x "$tree/program/xcoder" ] || { echo "no $wavecast or xcoder; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The run's settings live here, never in the user's.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"

make_batch() {  # folder count seconds
  mkdir -p "$1"
  ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:duration=$3:sample_rate=44100" -ac 2 \
    -c:a pcm_s16le "$1/master.wav"
  for i in $(seq -w 1 "$2"); do cp "$1/master.wav" "$1/track$i.wav"; done
  rm "$1/master.wav"
}

best_wall() {  # command...: the best wall-clock seconds over $rounds runs
  local best=""
  for _ in $(seq "$rounds"); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    local start end took
    start=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/err" || { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
    end=$(date +%s.%N)
    took=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
  done
  echo "$best"
}

run_wavecast() { "$wavecast" convert --profile mp3 --jobs 2 --overwrite --out "$work/out" "$1"; }
run_xargs() {
  find "$1" -name '*.wav' -print0 |
    xargs -0 -P 2 -I{} sh -c 'ffmpeg -nostdin -v error -y -i "$1" -vn -c:a libmp3lame -b:a 192k -ar 44100 -ac 2 "$2/$(basename "$1" .wav).mp3"' _ {} "$work/out"
}

printf '%-12s %11s %11s %7s %7s\n' "batch" "wavecast s" "xargs s" "ratio" "goal"
for batch in "20 30 1.10" "200 1 1.25"; do
  set -- $batch
  folder="$work/in-$1x$2"
  make_batch "$folder" "$1" "$2"
  ours=$(best_wall run_wavecast "$folder")
  theirs=$(best_wall run_xargs "$folder")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
  printf '%-12s %11s %11s %7s %7s\n' "${1}x${2}s" "$ours" "$theirs" "$ratio" "<= $3"
done
