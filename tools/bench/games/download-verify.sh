#!/usr/bin/env bash
# Download plus verification of a game package (1 GiB by default) from a local brisel-server,
# through the launch code's own download (games-download-verify), side by side with
# `curl -o` followed by `sha256sum` on the same package in the same run; and the peak resident
# memory of the download for a small and the large package.
#   tools/bench/games/download-verify.sh [BUILD_DIR]     env: BENCH_MIB (default 1024)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
[[ -n ${BRISEL_IN_NETLESS:-} ]] || exec env BRISEL_IN_NETLESS=1 "$repo/tools/netless" "$0" "$build"
work=$(mktemp -d /tmp/brisel-bench-download.XXXXXX)
source "$repo/tools/bench/games/common.sh"
trap 'stop_server; rm -rf "$work"' EXIT
mib=${BENCH_MIB:-1024}
helper=$build/bin/games-download-verify

start_server
publish() {  # publish GAME_ID ZIP
  curl -sf -X POST -H "X-Brisel-Session: $session" -T "$2" "$base/games/publish?name=$1&game_id=$1&platform=linux-x86_64&launch=run.sh&version=1" >/dev/null
}
make_release_zip "$work/small.zip" 32 && publish small "$work/small.zip"
make_release_zip "$work/large.zip" "$mib" && publish large "$work/large.zip"
url=$base/games/package/large/linux-x86_64/1.zip
bytes=$(stat -c %s "$work/large.zip")

: >"$work/t_ours"; : >"$work/t_curl"
for _ in 1 2 3; do
  rm -f "$work/out.zip"; sync
  read -r seconds rss < <("$helper" "$base" large linux-x86_64 "$work/out.zip")
  echo "$seconds" >>"$work/t_ours"; echo "$rss" >"$work/rss_large"
  rm -f "$work/out.zip"; sync
  t0=$(now); curl -sf -H "X-Brisel-Session: $session" -o "$work/out.zip" "$url"; sha256sum "$work/out.zip" >/dev/null; t1=$(now)
  awk -v n="$((t1 - t0))" 'BEGIN { printf "%.3f\n", n / 1e9 }' >>"$work/t_curl"
done
read -r _ rss_small < <("$helper" "$base" small linux-x86_64 "$work/small-out.zip")
ours=$(median <"$work/t_ours"); theirs=$(median <"$work/t_curl")
awk -v o="$ours" -v c="$theirs" -v b="$bytes" -v rl="$(cat "$work/rss_large")" -v rs="$rss_small" -v mib="$mib" 'BEGIN {
  printf "package: %d bytes (%d MiB)\n", b, mib
  printf "download + verify (launch code)   %7.2f s  %7.1f MiB/s (median of 3)\n", o, b / o / 1048576
  printf "curl -o, then sha256sum            %7.2f s  %7.1f MiB/s (median of 3)\n", c, b / c / 1048576
  printf "ratio: %.2f (goal <= 1.0)\n", o / c
  printf "peak resident memory: %.1f MiB for 32 MiB, %.1f MiB for %d MiB\n", rs / 1024, rl / 1024, mib }'
