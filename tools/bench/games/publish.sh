#!/usr/bin/env bash
# Publishing a release zip of about 1 GiB with `brisel-cli invoke publish_game`, side by side
# with `curl --data-binary @file` posting the same archive to the same endpoint (and `curl -T`,
# which streams). The default is 1000 MiB because curl refuses to load a file above 1 GiB into
# memory for --data-binary.
#   tools/bench/games/publish.sh [BUILD_DIR]     env: BENCH_MIB (default 1000)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
[[ -n ${BRISEL_IN_NETLESS:-} ]] || exec env BRISEL_IN_NETLESS=1 "$repo/tools/netless" "$0" "$build"
work=$(mktemp -d /tmp/brisel-bench-publish.XXXXXX)
source "$repo/tools/bench/games/common.sh"
trap 'stop_server; rm -rf "$work"' EXIT
mib=${BENCH_MIB:-1000}

start_server
zip=$work/project/build/bench-linux.zip
make_release_zip "$zip" "$mib"
bytes=$(stat -c %s "$zip")

: >"$work/t_ours"; : >"$work/t_curl"; : >"$work/t_stream"
for round in 1 2 3; do
  t0=$(now)
  BRISEL_SERVER_URL=$base "$build/bin/brisel-cli" invoke publish_game \
    "{\"projectPath\":\"$work/project\",\"name\":\"Bench\"}" >/dev/null 2>"$work/cli.log"
  t1=$(now)
  curl -sf --data-binary "@$zip" -H 'Content-Type: application/octet-stream' -H "X-Brisel-Session: $session" \
    "$base/games/publish?name=Bench&game_id=bench&platform=linux-x86_64&launch=run.sh&version=$round" >/dev/null
  t2=$(now)
  curl -sf -X POST -T "$zip" -H 'Content-Type: application/octet-stream' -H "X-Brisel-Session: $session" \
    "$base/games/publish?name=Bench&game_id=bench&platform=linux-x86_64&launch=run.sh&version=1$round" >/dev/null
  t3=$(now)
  echo $((t1 - t0)) >>"$work/t_ours"; echo $((t2 - t1)) >>"$work/t_curl"; echo $((t3 - t2)) >>"$work/t_stream"
  rm -rf "$work/data/games/bench"/*.zip  # keep the disk use flat between rounds
done
ours=$(median <"$work/t_ours"); theirs=$(median <"$work/t_curl"); stream=$(median <"$work/t_stream")
awk -v o="$ours" -v c="$theirs" -v s="$stream" -v b="$bytes" 'BEGIN {
  printf "archive: %d bytes\n", b
  printf "publish_game (brisel-cli)   %7.2f s  %7.1f MiB/s (median of 3)\n", o / 1e9, b / (o / 1e9) / 1048576
  printf "curl --data-binary @file     %7.2f s  %7.1f MiB/s (median of 3)\n", c / 1e9, b / (c / 1e9) / 1048576
  printf "curl -T file (streamed)      %7.2f s  %7.1f MiB/s (median of 3)\n", s / 1e9, b / (s / 1e9) / 1048576
  printf "throughput publish_game / curl --data-binary: %.2f\n", c / o }'
