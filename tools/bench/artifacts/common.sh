# Shared by the artifacts benchmarks: a real brisel-server on loopback with two friends, ann and
# bob, whose room is dm-ann-bob. Sourced; expects $repo, $build and $work.

server_bin=${BRISEL_SERVER_BIN:-$build/bin/brisel-server}
helper=$build/bin/artifacts-bench
now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
seconds_since() { awk -v n="$(($(now) - $1))" 'BEGIN { printf "%.3f\n", n / 1e9 }'; }

account() {  # account NAME -> prints the session
  curl -sf -H 'Content-Type: application/json' -d "{\"name\":\"$1\",\"password\":\"bench\",\"mode\":\"create\"}" \
    "$base/friends/register" | sed -n 's/.*"session":"\([0-9a-f]*\)".*/\1/p'
}

# Starts brisel-server with its own data folder; sets $base, $server_pid and $session (ann's).
start_server() {
  local port bob
  port=$(awk 'BEGIN { srand(); print 20000 + int(rand() * 20000) }')
  "$server_bin" --listen "127.0.0.1:$port" --data "$work/data" --max-upload 8G 2>"$work/server.log" &
  server_pid=$!
  base=http://127.0.0.1:$port
  for _ in $(seq 200); do curl -sf "$base/health" >/dev/null && break; sleep 0.05; done
  session=$(account ann); bob=$(account bob)
  [[ -n $session && -n $bob ]] || { echo "bench: signing up failed"; cat "$work/server.log"; exit 1; }
  curl -sf -H 'Content-Type: application/json' -H "X-Brisel-Session: $session" -d '{"from":"ann","to":"bob"}' \
    "$base/friends/request" >/dev/null
  curl -sf -H 'Content-Type: application/json' -H "X-Brisel-Session: $bob" -d '{"from":"ann","to":"bob","accept":true}' \
    "$base/friends/respond" >/dev/null
  export BRISEL_SESSION=$session
}
stop_server() { [[ -n ${server_pid:-} ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; true; }
