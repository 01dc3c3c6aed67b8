#!/usr/bin/env bash
# First launch of a game (1 GiB package by default): `brisel-cli invoke launch_game` downloading,
# verifying, unpacking and starting it from a local brisel-server, side by side in one run with
# `curl -o` + `sha256sum` + `unzip` of the same package; and the peak resident memory of the
# launch for a small and the large package.
#   tools/bench/games_first_launch/first-launch.sh [BUILD_DIR]     env: BENCH_MIB (default 1024)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
[[ -n ${BRISEL_IN_NETLESS:-} ]] || exec env BRISEL_IN_NETLESS=1 "$repo/tools/netless" "$0" "$build"
work=$(mktemp -d /tmp/brisel-bench-first-launch.XXXXXX)
source "$repo/tools/bench/games/common.sh"
trap 'stop_server; rm -rf "$work"' EXIT
mib=${BENCH_MIB:-1024}
cli=${BRISEL_CLI_BIN:-$build/bin/brisel-cli}

start_server
publish() {  # publish GAME_ID ZIP
  curl -sf -X POST -H "X-Brisel-Session: $session" -T "$2" "$base/games/publish?name=$1&game_id=$1&platform=linux-x86_64&launch=run.sh&version=1" >/dev/null
}
make_release_zip "$work/small.zip" 32 && publish small "$work/small.zip"
make_release_zip "$work/large.zip" "$mib" && publish large "$work/large.zip"
url=$base/games/package/large/linux-x86_64/1.zip
bytes=$(stat -c %s "$work/large.zip")

# launch GAME_ID: prints "seconds peak-kB" of one first launch into an empty data folder.
launch() {
  rm -rf "$work/xdg" "$work/tmp"; mkdir -p "$work/xdg" "$work/tmp"; sync
  local t0 t1
  t0=$(now)
  env BRISEL_SERVER_URL="$base" XDG_DATA_HOME="$work/xdg" TMPDIR="$work/tmp" BRISEL_SESSION="$session" \
    /usr/bin/time -f '%M' -o "$work/rss" "$cli" invoke launch_game "{\"gameId\":\"$1\",\"role\":\"solo\",\"hostIp\":null}" >"$work/answer"
  t1=$(now)
  grep -q 'Launching' "$work/answer" || { echo "bench: launch failed: $(cat "$work/answer")"; exit 1; }
  awk -v n="$((t1 - t0))" -v r="$(cat "$work/rss")" 'BEGIN { printf "%.3f %d\n", n / 1e9, r }'
}

: >"$work/t_ours"; : >"$work/t_chain"
for _ in 1 2 3; do
  read -r seconds rss < <(launch large)
  echo "$seconds" >>"$work/t_ours"; echo "$rss" >"$work/rss_large"
  rm -rf "$work/chain"; mkdir -p "$work/chain"; sync
  t0=$(now)
  curl -sf -H "X-Brisel-Session: $session" -o "$work/chain/out.zip" "$url"
  sha256sum "$work/chain/out.zip" >/dev/null
  unzip -q -o "$work/chain/out.zip" -d "$work/chain/game"
  "$work/chain/game/run.sh"
  t1=$(now)
  awk -v n="$((t1 - t0))" 'BEGIN { printf "%.3f\n", n / 1e9 }' >>"$work/t_chain"
done
read -r _ rss_small < <(launch small)
ours=$(median <"$work/t_ours"); theirs=$(median <"$work/t_chain")
awk -v o="$ours" -v c="$theirs" -v b="$bytes" -v rl="$(cat "$work/rss_large")" -v rs="$rss_small" -v mib="$mib" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
  printf "package: %d bytes (%d MiB); load average %s\n", b, mib, load
  printf "first launch (brisel-cli launch_game)     %7.2f s  (median of 3)\n", o
  printf "curl -o, sha256sum, unzip, start          %7.2f s  (median of 3)\n", c
  printf "ratio: %.2f (goal <= 1.0)\n", o / c
  printf "peak resident memory: %.1f MiB for 32 MiB, %.1f MiB for %d MiB\n", rs / 1024, rl / 1024, mib }'
