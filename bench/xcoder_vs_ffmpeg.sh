#!/usr/bin/env bash
# xcoder against the ffmpeg command-line tool on the same transcodes of the same
# files, in the same run: best of N wall-clock times and best of N CPU times
# (user + system, which a busy machine disturbs less), and their ratios.
# Goal: xcoder within 5% of ffmpeg (ratio <= 1.05) on every line.
# Usage: bench/xcoder_vs_ffmpeg.sh [build-tree] [seconds-of-audio] [rounds]
set -euo pipefail
tree=${1:-build}
seconds=${2:-120}
rounds=${3:-5}
xcoder="$tree/program/xcoder"
[ -x "$xcoder" ] || { echo "no $xcoder; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -f lavfi -i "sine=frequency=440:duration=$seconds:sample_rate=44100" -f lavfi \
   -i "anoisesrc=duration=$seconds:sample_rate=44100:amplitude=0.1" \
   -filter_complex "[0][1]amerge=inputs=2" -c:a pcm_s16le "$work/in.wav"
ff -i "$work/in.wav" -c:a flac "$work/in.flac"
ff -i "$work/in.wav" -c:a libmp3lame -b:a 192k "$work/in.mp3"
ff -f lavfi -i "testsrc=duration=$seconds:size=320x240:rate=25" -i "$work/in.wav" \
   -c:v mpeg4 -q:v 10 -c:a mp2 -b:a 192k -shortest "$work/in.avi"

best_times() {  # "wall cpu": the best of each over $rounds runs of the command
  local best_wall="" best_cpu=""
  for _ in $(seq "$rounds"); do
    local measured wall cpu
    /usr/bin/time -o "$work/time" -f "%e %U %S" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    measured=$(tail -1 "$work/time")
    wall=$(awk '{ print $1 }' <<<"$measured")
    cpu=$(awk '{ printf "%.2f", $2 + $3 }' <<<"$measured")
    if [ -z "$best_wall" ] || awk -v t="$wall" -v b="$best_wall" 'BEGIN { exit !(t < b) }'; then best_wall=$wall; fi
    if [ -z "$best_cpu" ] || awk -v t="$cpu" -v b="$best_cpu" 'BEGIN { exit !(t < b) }'; then best_cpu=$cpu; fi
  done
  echo "$best_wall $best_cpu"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'; }

printf '%-16s %9s %9s %7s %9s %9s %7s\n' "transcode" "xcoder s" "ffmpeg s" "wall" "xcoder c" "ffmpeg c" "cpu"
compare() {  # name, source, output extension, xcoder options..., --, ffmpeg options...
  local name=$1 source=$2 extension=$3
  shift 3
  local ours=() theirs=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local x f
  x=($(best_times "$xcoder" -qmor -y -i "$source" "${ours[@]}" "$work/x.$extension"))
  f=($(best_times ffmpeg -nostdin -v error -y -i "$source" "${theirs[@]}" "$work/f.$extension"))
  printf '%-16s %9s %9s %7s %9s %9s %7s\n' "$name" "${x[0]}" "${f[0]}" "$(ratio "${x[0]}" "${f[0]}")" \
    "${x[1]}" "${f[1]}" "$(ratio "${x[1]}" "${f[1]}")"
}

compare "WAV->MP3 192k" "$work/in.wav" mp3 -ab 192 -- -vn -c:a libmp3lame -b:a 192k
compare "FLAC->AAC" "$work/in.flac" aac -- -vn -c:a aac
compare "WAV->FLAC" "$work/in.wav" flac -- -vn -c:a flac
compare "MP3->Ogg" "$work/in.mp3" ogg -- -vn -c:a libvorbis
compare "video->M4A" "$work/in.avi" m4a -vn -- -vn -c:a aac
