#!/usr/bin/env bash
# Packing a folder of mixed files (1 GiB by default) with the native packer (artifacts-bench
# pack), side by side with Info-ZIP `zip -6 -r` on the same folder in the same run; and the peak
# resident memory of the packer.
#   tools/bench/artifacts/pack.sh [BUILD_DIR]     env: BENCH_MIB (default 1024), BENCH_RUNS (3)
# The folder holds, by size: 40% random bytes in a few large files (game data that does not
# compress), 30% base64 text in medium files, 30% source text in many small files.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
work=$(mktemp -d /tmp/brisel-bench-pack.XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$repo/tools/bench/artifacts/common.sh"
mib=${BENCH_MIB:-1024}
runs=${BENCH_RUNS:-3}

folder="$work/Game Build"
mkdir -p "$folder/data" "$folder/text" "$folder/src"
random_mib=$((mib * 4 / 10)); base64_mib=$((mib * 3 / 10)); source_mib=$((mib - random_mib - base64_mib))
for i in $(seq 4); do head -c "$((random_mib * 1048576 / 4))" /dev/urandom >"$folder/data/level$i.pck"; done
for i in $(seq 30); do head -c "$((base64_mib * 1048576 * 3 / 4 / 30))" /dev/urandom | base64 >"$folder/text/blob$i.txt"; done
(find /usr/include -name '*.h' -size +4k || true) | head -2000 | xargs cat >"$work/corpus.txt"
corpus=$(stat -c %s "$work/corpus.txt")
small=$((source_mib * 1048576 / 3000))
for i in $(seq 3000); do
  mkdir -p "$folder/src/m$((i % 40))"
  dd if="$work/corpus.txt" of="$folder/src/m$((i % 40))/f$i.c" iflag=skip_bytes,count_bytes status=none \
    skip=$(((i * 7919) % (corpus - small))) bs=1M count="$small"
done
rm "$work/corpus.txt"
bytes=$(du -sb "$folder" | cut -f1)

: >"$work/t_ours"; : >"$work/t_zip"
for _ in $(seq "$runs"); do
  rm -f "$work/ours.zip"; sync
  read -r seconds rss < <("$helper" pack "$folder" "$work/ours.zip")
  echo "$seconds" >>"$work/t_ours"; echo "$rss" >"$work/rss"
  rm -f "$work/zip.zip"; sync
  t0=$(now); (cd "$folder" && zip -q -6 -r "$work/zip.zip" .); seconds_since "$t0" >>"$work/t_zip"
done
ours=$(median <"$work/t_ours"); theirs=$(median <"$work/t_zip")
awk -v o="$ours" -v z="$theirs" -v b="$bytes" -v r="$(cat "$work/rss")" -v os="$(stat -c %s "$work/ours.zip")" \
  -v zs="$(stat -c %s "$work/zip.zip")" -v n="$runs" 'BEGIN {
  printf "folder: %d bytes (%.0f MiB), 3034 files in 44 folders\n", b, b / 1048576
  printf "native packer (libzip, level 6)  %7.2f s  %7.1f MiB/s  archive %d bytes (median of %d)\n", o, b / o / 1048576, os, n
  printf "zip -6 -r (Info-ZIP)             %7.2f s  %7.1f MiB/s  archive %d bytes (median of %d)\n", z, b / z / 1048576, zs, n
  printf "throughput ratio: %.2f (goal >= 1.0)\n", z / o
  printf "peak resident memory of the packer: %.1f MiB\n", r / 1024 }'
