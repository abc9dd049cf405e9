#!/usr/bin/env bash
# A 74-minute audio CD image, burned by the virtual recorder, ripped to WAV by
# `wavecast rip` (one converter per track, secure reading through paranoia) and by
# `cd-paranoia -B` reading the same image, in the same run: wall time and the
# ratio ours/theirs (goal <= 1.05). wavecast flushes every finished file to disk
# before it names it; cd-paranoia leaves its files in the page cache, so a second
# row gives cd-paranoia the same flush (sync after the run).
#   bench/rip_vs_cd_paranoia.sh [BUILD_TREE]
#   RIP_BENCH_TRACKS (10) tracks of RIP_BENCH_TRACK_SECONDS (442) with 2-second gaps;
#   RIP_BENCH_RUNS (2): best of, the tools taken in turn.
set -euo pipefail
tree=${1:-build}
program=$(cd "$tree" && pwd)/program
tracks=${RIP_BENCH_TRACKS:-10}
seconds=${RIP_BENCH_TRACK_SECONDS:-442}
runs=${RIP_BENCH_RUNS:-2}
for tool in cd-paranoia sox /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "rip_vs_cd_paranoia.sh: $tool is missing (scripts/install-deps)"; exit 1; }
done
[ -x "$program/wavecast" ] && [ -x "$program/xcoder" ] || { echo "rip_vs_cd_paranoia.sh: build wavecast and xcoder first"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/rip-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
# wavecast's settings of this run only.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache

wavs=()
for (( i = 1; i <= tracks; i++ )); do
  sox -n -r 44100 -c 2 -b 16 "$work/t$i.wav" synth "$seconds" pinknoise vol 0.5 2>/dev/null
  wavs+=("$work/t$i.wav")
done
"$program/wavecast" burn --recorder "image:$work/disc.cue" --audio "${wavs[@]}" >/dev/null
rm -f "${wavs[@]}"
image_mib=$(( $(stat -c %s "$work/disc.bin") / 1048576 ))

measure() {  # prints seconds; the output folder is emptied afterwards
  local out=$1; shift
  rm -rf "$out" && mkdir -p "$out"
  /usr/bin/time -f "%e" -o "$work/time" "$@" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
  rm -rf "$out"
  cat "$work/time"
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

ours="" theirs="" theirs_sync=""
cat "$work/disc.bin" >/dev/null  # the same warm cache for everyone
for (( r = 0; r < runs; r++ )); do
  ours=$(min "$ours" "$(measure "$work/ours" "$program/wavecast" rip "$work/disc.cue" --profile wav --out "$work/ours")")
  theirs=$(min "$theirs" "$(measure "$work/theirs" sh -c 'cd "$1" && cd-paranoia -q -d "$2" -B 1-' sh "$work/theirs" "$work/disc.cue")")
  theirs_sync=$(min "$theirs_sync" "$(measure "$work/theirs" sh -c 'cd "$1" && cd-paranoia -q -d "$2" -B 1- && sync -- *' sh "$work/theirs" "$work/disc.cue")")
done
awk -v o="$ours" -v t="$theirs" -v s="$theirs_sync" -v n="$tracks" -v mib="$image_mib" 'BEGIN {
  printf "Ripping a %d-track image (%d MiB) to WAV, best of the runs (goal: ratio <= 1.05)\n", n, mib;
  printf "  wavecast rip --profile wav       %7.2f s\n", o;
  printf "  cd-paranoia -B                   %7.2f s  ratio %.2f\n", t, (t > 0 ? o / t : 0);
  printf "  cd-paranoia -B, then sync        %7.2f s  ratio %.2f\n", s, (s > 0 ? o / s : 0);
}'
