#!/usr/bin/env bash
# framefx's negative, mirror and flip against ffmpeg's negate, hflip and vflip
# filters on the same 720p frames in the same run, twice:
#  - whole programs: our runner and the ffmpeg command each read the same raw
#    file and write a raw file (what a user waits for);
#  - frames in memory: the effect alone against FFmpeg's filter through
#    libavfilter, per frame, so that file reading and writing hide nothing.
# Best of N wall-clock and CPU times and their ratios. The raw files live in
# memory (/dev/shm) where there is one, so the disk's write-back adds no noise.
# Goal: framefx at most as slow as ffmpeg (ratio <= 1.0) on every line.
# Usage: bench/framefx_vs_ffmpeg.sh [build-tree] [frames] [rounds]
set -euo pipefail
tree=${1:-build}
frames=${2:-150}
rounds=${3:-5}
runner="$tree/bench/framefx_frame_runner"
in_memory="$tree/bench/framefx_in_memory"
library="$tree/program/libframefx.so"
[ -x "$runner" ] && [ -x "$in_memory" ] && [ -f "$library" ] || { echo "no $runner, $in_memory or $library; build first" >&2; exit 1; }
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d -p /dev/shm); else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT

for format in bgr24 yuv420p; do
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25" -frames:v "$frames" \
    -f rawvideo -pix_fmt "$format" "$work/in.$format"
done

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
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

echo "Whole programs, $frames frames of 1280x720 from a raw file to a raw file (seconds):"
printf "%-8s %-9s %-7s %9s %9s %9s %9s %7s %7s\n" format effect filter "ours s" "ffmpeg s" "ours cpu" "ff cpu" wall× cpu×
for format in bgr24 yuv420p; do
  for pair in "5 negate" "13 hflip" "14 vflip"; do
    set -- $pair
    read -r our_wall our_cpu < <(best_times "$runner" "$library" "$work/in.$format" "$work/ours.raw" 1280 720 "$format" "$1")
    read -r ff_wall ff_cpu < <(best_times ffmpeg -nostdin -v error -y -threads 1 -filter_threads 1 -f rawvideo \
      -pix_fmt "$format" -s 1280x720 -i "$work/in.$format" -vf "$2" -f rawvideo "$work/ffmpeg.raw")
    printf "%-8s %-9s %-7s %9s %9s %9s %9s %7s %7s\n" "$format" "$1" "$2" "$our_wall" "$ff_wall" "$our_cpu" "$ff_cpu" \
      "$(ratio "$our_wall" "$ff_wall")" "$(ratio "$our_cpu" "$ff_cpu")"
  done
  # The packed frames must come out alike: the effect is the same operation.
  if [ "$format" = bgr24 ]; then
    "$runner" "$library" "$work/in.$format" "$work/ours.raw" 1280 720 "$format" 5
    ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -s 1280x720 -i "$work/in.$format" -vf negate \
      -f rawvideo "$work/ffmpeg.raw"
    cmp -s "$work/ours.raw" "$work/ffmpeg.raw" && echo "bgr24 negative: identical to ffmpeg's negate" \
      || echo "bgr24 negative: differs from ffmpeg's negate"
  fi
done

echo
echo "Frames in memory, the effect alone beside FFmpeg's filter (milliseconds a frame):"
for format in bgr24 yuv420p; do
  "$in_memory" "$library" "$work/in.$format" 1280 720 "$format" "$rounds" | { [ "$format" = bgr24 ] && cat || tail -n +2; }
done
echo "(yuv420p negate differs by design: ours mirrors samples inside the video range, 16-235 and"
echo " 16-240, as negating the picture's colours does; ffmpeg's negate takes 255 minus the sample.)"
