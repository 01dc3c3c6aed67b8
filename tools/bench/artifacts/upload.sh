#!/usr/bin/env bash
# Uploading one file (1 GiB by default) into a room's file share of a local brisel-server through
# the native upload (artifacts-bench upload, progress events on), side by side with `curl -X POST -T` of
# the same file to the same server in the same run; and the peak resident memory of the upload
# for a small and the large file.
#   tools/bench/artifacts/upload.sh [BUILD_DIR]     env: BENCH_MIB (default 1024), BENCH_RUNS (3)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
[[ -n ${BRISEL_IN_NETLESS:-} ]] || exec env BRISEL_IN_NETLESS=1 "$repo/tools/netless" "$0" "$build"
work=$(mktemp -d /tmp/brisel-bench-upload.XXXXXX)
source "$repo/tools/bench/artifacts/common.sh"
trap 'stop_server; rm -rf "$work"' EXIT
mib=${BENCH_MIB:-1024}
runs=${BENCH_RUNS:-3}

start_server
head -c "${mib}M" /dev/urandom >"$work/large.bin"
head -c 32M /dev/urandom >"$work/small.bin"
bytes=$(stat -c %s "$work/large.bin")
clear_share() {  # the server keeps every upload: start each run from an empty share
  curl -sf -H 'Content-Type: application/json' -H "X-Brisel-Session: $session" -d '{"requester":"ann"}' \
    "$base/files/dm-ann-bob/clear" >/dev/null
}

: >"$work/t_ours"; : >"$work/t_curl"
for _ in $(seq "$runs"); do
  clear_share; sync
  read -r seconds rss < <("$helper" upload "$base" dm-ann-bob ann "$work/large.bin")
  echo "$seconds" >>"$work/t_ours"; echo "$rss" >"$work/rss_large"
  clear_share; sync
  t0=$(now)
  curl -sf -X POST -H "X-Brisel-Session: $session" -H 'Expect:' -T "$work/large.bin" \
    "$base/files/dm-ann-bob?name=large.bin&from=ann" >/dev/null
  seconds_since "$t0" >>"$work/t_curl"
done
clear_share
read -r _ rss_small < <("$helper" upload "$base" dm-ann-bob ann "$work/small.bin")
ours=$(median <"$work/t_ours"); theirs=$(median <"$work/t_curl")
awk -v o="$ours" -v c="$theirs" -v b="$bytes" -v rl="$(cat "$work/rss_large")" -v rs="$rss_small" -v mib="$mib" -v n="$runs" 'BEGIN {
  printf "file: %d bytes (%d MiB)\n", b, mib
  printf "native upload (streamed, progress)  %7.2f s  %7.1f MiB/s (median of %d)\n", o, b / o / 1048576, n
  printf "curl -X POST -T                      %7.2f s  %7.1f MiB/s (median of %d)\n", c, b / c / 1048576, n
  printf "throughput ratio: %.2f (goal >= 0.9)\n", c / o
  printf "peak resident memory: %.1f MiB for 32 MiB, %.1f MiB for %d MiB\n", rs / 1024, rl / 1024, mib }'
