#!/usr/bin/env bash
# Download plus verification of a 200 MiB update package from a loopback HTTPS update channel,
# through the install's own download (update-download-verify), side by side with `curl -o`
# followed by `sha256sum` on the same package in the same run; and the peak resident memory of
# the download for a 1 MiB and the large package.
#   tools/bench/update_download/download-verify.sh [BUILD_DIR]     env: BENCH_MIB (default 200)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
[[ -n ${BRISEL_IN_NETLESS:-} ]] || exec env BRISEL_IN_NETLESS=1 "$repo/tools/netless" "$0" "$build"
work=$(mktemp -d /tmp/brisel-bench-update.XXXXXX)
source "$repo/tools/bench/update_download/common.sh"
trap 'stop_channel; rm -rf "$work"' EXIT
mib=${BENCH_MIB:-200}
helper=$build/bin/update-download-verify

start_channel
head -c 1M /dev/urandom >"$work/small.bin"
head -c "${mib}M" /dev/urandom >"$work/large.bin"
bytes=$(stat -c %s "$work/large.bin")
mkdir -p "$work/out"

publish_package "$work/small.bin" 2.9.0
read -r _ rss_small < <("$helper" "$channel" "$work/out/brisel-update-package.bin")
publish_package "$work/large.bin" 2.9.0
: >"$work/t_ours"; : >"$work/t_curl"
for _ in 1 2 3; do
  rm -f "$work/out/"*; sync
  read -r seconds rss < <("$helper" "$channel" "$work/out/brisel-update-package.bin")
  echo "$seconds" >>"$work/t_ours"; echo "$rss" >"$work/rss_large"
  rm -f "$work/out/"*; sync
  t0=$(now)
  curl -sf --cacert "$work/ca.pem" -o "$work/out/manifest.json" "$channel/brisel-manifest.json"
  curl -sf --cacert "$work/ca.pem" -o "$work/out/package.bin" "$channel/builds/package.bin"
  sha256sum "$work/out/package.bin" >/dev/null
  t1=$(now)
  awk -v n="$((t1 - t0))" 'BEGIN { printf "%.3f\n", n / 1e9 }' >>"$work/t_curl"
done
ours=$(median <"$work/t_ours"); theirs=$(median <"$work/t_curl")
awk -v o="$ours" -v c="$theirs" -v b="$bytes" -v rl="$(cat "$work/rss_large")" -v rs="$rss_small" -v mib="$mib" 'BEGIN {
  printf "package: %d bytes (%d MiB), HTTPS on loopback\n", b, mib
  printf "manifest + download + verify (install code)  %7.2f s  %7.1f MiB/s (median of 3)\n", o, b / o / 1048576
  printf "curl manifest, curl -o, then sha256sum        %7.2f s  %7.1f MiB/s (median of 3)\n", c, b / c / 1048576
  printf "ratio: %.2f (goal <= 1.0)\n", o / c
  printf "peak resident memory: %.1f MiB for 1 MiB, %.1f MiB for %d MiB\n", rs / 1024, rl / 1024, mib }'
