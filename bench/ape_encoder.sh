#!/usr/bin/env bash
# Monkey's Audio encoder on real music (drascula-music's Ogg tracks, decoded
# once to 16-bit stereo PCM):
#   size  — our .ape against jmac's at the same level (goal: ratio <= 1.05);
#   speed — our encoder against FFmpeg's FLAC encoder at level 5, both fed the
#           same raw PCM file, best of three runs each (goal: ratio >= 1).
# Usage: bench/ape_encoder.sh [build-tree]
set -euo pipefail
tree=${1:-build}
tool="$tree/xcoder/ape/ape_encode_tool"
music_dir=/usr/share/scummvm/drascula/audio
tracks=(track2.ogg track3.ogg track4.ogg track5.ogg)
[ -x "$tool" ] || { echo "build ape_encode_tool first ($tool missing)" >&2; exit 1; }
[ -d "$music_dir" ] || { echo "drascula-music is not installed (scripts/install-deps)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${tracks[@]}"; do
  ffmpeg -nostdin -v error -i "$music_dir/$t" -ac 2 -ar 44100 -f s16le - >> "$work/music.pcm"
done
ffmpeg -nostdin -v error -f s16le -ar 44100 -ac 2 -i "$work/music.pcm" "$work/music.wav"
pcm_bytes=$(stat -c %s "$work/music.pcm")
seconds=$(awk -v b="$pcm_bytes" 'BEGIN { printf "%.1f", b / 176400 }')
echo "input: ${tracks[*]} from drascula-music, ${seconds} s of 44.1 kHz stereo"

# Wall-clock seconds of the best of three runs of a command.
best_of_three() {
  local best="" start end took
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    took=$(( end - start ))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

flac_time=$(best_of_three ffmpeg -nostdin -v error -y -f s16le -ar 44100 -ac 2 -i "$work/music.pcm" \
  -c:a flac -compression_level 5 "$work/music.flac")
flac_size=$(stat -c %s "$work/music.flac")
echo "ffmpeg flac level 5: ${flac_time} s, ${flac_size} bytes"

printf '%-7s %12s %12s %10s %9s %9s %12s\n' level ours_bytes jmac_bytes size_ratio ours_s flac_s speed_ratio
for level in 1 2 3; do
  ours_time=$(best_of_three "$tool" -r 44100 -c 2 -l "${level}000" "$work/music.pcm" "$work/ours.ape")
  ours_size=$(stat -c %s "$work/ours.ape")
  jmac c"$level" "$work/music.wav" "$work/jmac.ape" > /dev/null 2>&1
  jmac_size=$(stat -c %s "$work/jmac.ape")
  # The file must also decode back to the input, or the figures mean nothing.
  if ! cmp -s <(ffmpeg -nostdin -v error -i "$work/ours.ape" -f s16le -) "$work/music.pcm"; then
    echo "level ${level}000: our file does not decode back to the input" >&2
    exit 1
  fi
  awk -v l="${level}000" -v o="$ours_size" -v j="$jmac_size" -v ot="$ours_time" -v ft="$flac_time" \
    'BEGIN { printf "%-7s %12d %12d %10.4f %9.3f %9.3f %12.2f\n", l, o, j, o / j, ot, ft, ft / ot }'
done
echo "size_ratio = ours / jmac (goal <= 1.05); speed_ratio = flac time / our time (goal >= 1)"
