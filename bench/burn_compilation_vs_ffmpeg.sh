#!/usr/bin/env bash
# A 20-track compilation from MP3 burned end to end by `wavecast burn` onto an
# image recorder (temporary CD-format encode on two converters, session-at-once
# write, read-back check off: the floor does none), against the floor of the same
# work done with outside tools in the same run: ffmpeg decoding each MP3 to raw
# 44.1 kHz 16-bit stereo PCM, two at a time, and the results concatenated into one
# .bin. Best of N wall-clock times and their ratio (goal <= 1.20).
# Usage: bench/burn_compilation_vs_ffmpeg.sh [build-tree] [rounds]
set -euo pipefail
tree=${1:-build}
rounds=${2:-3}
wavecast="$tree/program/wavecast"
[ -x "$wavecast" ] && [ -x "$tree/program/xcoder" ] || { echo "no $wavecast or xcoder; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The run's settings (two converters at once) live here, never in the user's.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
"$wavecast" settings set max_running_processes 2 >/dev/null

mkdir -p "$work/in"
ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:duration=60:sample_rate=44100" -ac 2 \
  -c:a libmp3lame -b:a 192k "$work/master.mp3"
for i in $(seq -w 1 20); do cp "$work/master.mp3" "$work/in/track$i.mp3"; done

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

run_wavecast() {
  "$wavecast" burn --recorder "image:$work/out/disc.cue" --no-verify --audio "$work"/in/*.mp3
}
run_floor() {
  find "$work/in" -name '*.mp3' -print0 | sort -z |
    xargs -0 -P 2 -I{} sh -c 'ffmpeg -nostdin -v error -y -i "$1" -vn -f s16le -acodec pcm_s16le -ar 44100 -ac 2 "$2/$(basename "$1" .mp3).pcm"' _ {} "$work/out"
  cat "$work"/out/*.pcm > "$work/out/disc.bin"
}

ours=$(best_wall run_wavecast)
theirs=$(best_wall run_floor)
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')
printf '%-22s %11s %11s %7s %7s\n' "compilation" "wavecast s" "ffmpeg s" "ratio" "goal"
printf '%-22s %11s %11s %7s %7s\n' "20 x 60 s MP3" "$ours" "$theirs" "$ratio" "<= 1.20"
