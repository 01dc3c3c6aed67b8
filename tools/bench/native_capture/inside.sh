#!/usr/bin/env bash
# The part of tools/bench/native_capture/run that runs inside the namespace, on the display.
set -euo pipefail
build=$1 rounds=$2 share_seconds=$3 server_bin=$4
bench=$build/bin/brisel-bench-native-capture
work=$(mktemp -d /tmp/brisel-bench-capture.XXXXXX)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT

"$bench" pictures "$rounds"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
base=http://127.0.0.1:$port
"$server_bin" --listen "127.0.0.1:$port" --data "$work/data" 2>"$work/server.log" & pids+=($!)
for _ in $(seq 100); do curl -fs -o /dev/null "$base/health" && break; sleep 0.05; done
register() {
  curl -fs -H 'Content-Type: application/json' -d "{\"name\":\"$1\",\"password\":\"secret\",\"mode\":\"create\"}" \
    "$base/friends/register" | jq -r .session
}
alice=$(register alice)
bob=$(register bob)
curl -fs -o /dev/null -H "X-Brisel-Session: $alice" -H 'Content-Type: application/json' \
  -d '{"from":"alice","to":"bob"}' "$base/friends/request"
curl -fs -o /dev/null -H "X-Brisel-Session: $bob" -H 'Content-Type: application/json' \
  -d '{"from":"alice","to":"bob","accept":true}' "$base/friends/respond"

for quality in 720p 1080p; do
  "$bench" loop "$base/screen/dm-alice-bob/alice" "$alice" 10 "$quality"
done

# Resident memory of brisel-cli session over the share: one sample a second (none for 0 s).
[[ $share_seconds -gt 0 ]] || exit 0
mkfifo "$work/in"
BRISEL_SERVER_URL=$base BRISEL_SESSION=$alice "$build/bin/brisel-cli" session <"$work/in" >"$work/out" 2>"$work/err" &
cli=$!
pids+=($cli)
exec 3>"$work/in"
echo 'native_screen_start {"room":"dm-alice-bob","sender":"alice","quality":"1080p"}' >&3
for _ in $(seq 100); do grep -q native_screen_start "$work/out" && break; sleep 0.05; done
grep -q '"answer"' "$work/out" || { echo "start failed: $(cat "$work/out" "$work/err")"; exit 1; }
samples=()
for _ in $(seq "$share_seconds"); do
  sleep 1
  samples+=($(awk '/VmRSS/ {print $2}' "/proc/$cli/status"))
done
echo native_screen_stop >&3
exec 3>&-
wait "$cli"
echo "brisel-cli session resident memory (KiB) each second of a ${share_seconds} s share at 1080p:"
echo "  ${samples[*]}"
echo "  first second ${samples[0]} KiB, last ${samples[-1]} KiB, growth after the first second $((samples[-1] - samples[0])) KiB"
