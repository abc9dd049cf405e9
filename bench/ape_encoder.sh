#!/usr/bin/env bash
# Monkey's Audio encoder on real music (drascula-music's Ogg tracks, decoded
# once to 16-bit and to 24-bit stereo PCM; Vorbis decodes to floating point, so
# the 24-bit copy has signal in its low bits too):
#   size  — our .ape against jmac's at the same level and depth (goal: ratio <= 1.05);
#   speed — our encoder against FFmpeg's FLAC encoder at level 5, both fed the
#           same raw PCM file and writing to the same place (tmpfs when there
#           is one), one thread each, best of five runs each, the two
#           encoders' runs taken in turn so that both see the same load
#           (goal: ratio >= 1).
# Usage: bench/ape_encoder.sh [build-tree]
set -euo pipefail
tree=${1:-build}
tool="$tree/xcoder/ape/ape_encode_tool"
music_dir=/usr/share/scummvm/drascula/audio
tracks=(track2.ogg track3.ogg track4.ogg track5.ogg)
[ -x "$tool" ] || { echo "build ape_encode_tool first ($tool missing)" >&2; exit 1; }
[ -d "$music_dir" ] || { echo "drascula-music is not installed (scripts/install-deps)" >&2; exit 1; }

# On tmpfs if possible, so that neither encoder waits on the disk.
work=$(mktemp -d -p "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$work"' EXIT
for t in "${tracks[@]}"; do
  ffmpeg -nostdin -v error -i "$music_dir/$t" -ac 2 -ar 44100 -f s16le - >> "$work/music16.pcm"
  ffmpeg -nostdin -v error -i "$music_dir/$t" -ac 2 -ar 44100 -f s24le - >> "$work/music24.pcm"
done
# jmac reads only the plain PCM WAV header, which sox's wavpcm type writes at any depth.
for bits in 16 24; do
  sox -t raw -r 44100 -e signed -b "$bits" -c 2 "$work/music$bits.pcm" -t wavpcm "$work/music$bits.wav"
done
pcm_bytes=$(stat -c %s "$work/music16.pcm")
seconds=$(awk -v b="$pcm_bytes" 'BEGIN { printf "%.1f", b / 176400 }')
echo "input: ${tracks[*]} from drascula-music, ${seconds} s of 44.1 kHz stereo"

# "wall cpu" seconds (cpu = user + system, all threads) of one run of a command.
time_once() {
  local line
  line=$( { TIMEFORMAT='%3R %3U %3S'; time "$@" > /dev/null 2>&1; } 2>&1 )
  echo "$line" | awk '{ print $1, $2 + $3 }'
}
# The smaller of two figures.
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

printf '%-4s %-7s %11s %11s %7s %8s %8s %7s %8s %8s %7s\n' bits level ours_bytes jmac_bytes size \
  ours_wall flac_wall speed ours_cpu flac_cpu speed
for bits in 16 24; do
pcm="$work/music$bits.pcm" raw="s${bits}le"
for level in 1 2 3; do
  # FLAC is timed next to each level, run for run, so that both see the same
  # machine load; the best of five runs each counts (wall and CPU apart: on a
  # shared machine the CPU time is the steadier figure).
  # One thread each: FFmpeg's FLAC encoder has no threads of its own, and
  # ours is held to one (-j 1) so that wall times compare like with like.
  flac_wall="" flac_cpu="" ours_wall="" ours_cpu=""
  for _ in 1 2 3 4 5; do
    read -r wall cpu < <(time_once ffmpeg -nostdin -v error -y -threads 1 -f "$raw" -ar 44100 -ac 2 \
      -i "$pcm" -c:a flac -compression_level 5 "$work/music.flac")
    flac_wall=$(smaller "$wall" "$flac_wall") flac_cpu=$(smaller "$cpu" "$flac_cpu")
    read -r wall cpu < <(time_once "$tool" -j 1 -r 44100 -c 2 -b "$bits" -l "${level}000" "$pcm" "$work/ours.ape")
    ours_wall=$(smaller "$wall" "$ours_wall") ours_cpu=$(smaller "$cpu" "$ours_cpu")
  done
  ours_size=$(stat -c %s "$work/ours.ape")
  rm -f "$work/jmac.ape"  # jmac does not overwrite
  jmac c"$level" "$work/music$bits.wav" "$work/jmac.ape" > /dev/null 2>&1
  jmac_size=$(stat -c %s "$work/jmac.ape")
  # The file must also decode back to the input, or the figures mean nothing.
  if ! cmp -s <(ffmpeg -nostdin -v error -i "$work/ours.ape" -f "$raw" -) "$pcm"; then
    echo "$bits-bit level ${level}000: our file does not decode back to the input" >&2
    exit 1
  fi
  awk -v b="$bits" -v l="${level}000" -v o="$ours_size" -v j="$jmac_size" -v ow="$ours_wall" -v fw="$flac_wall" \
    -v oc="$ours_cpu" -v fc="$flac_cpu" \
    'BEGIN { printf "%-4s %-7s %11d %11d %7.4f %8.3f %8.3f %7.2f %8.3f %8.3f %7.2f\n",
             b, l, o, j, o / j, ow, fw, fw / ow, oc, fc, fc / oc }'
done
done
echo "flac: ffmpeg -threads 1 -c:a flac -compression_level 5 (the 24-bit run's file: $(stat -c %s "$work/music.flac") bytes)"
echo "both encoders on one thread, output in $(dirname "$work"); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "size = ours / jmac bytes (goal <= 1.05); speed = flac seconds / our seconds (goal >= 1)"
