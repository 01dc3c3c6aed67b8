# Shared by the game benchmarks: a real brisel-server on loopback and a large release zip.
# Sourced; expects $repo, $build and $work.

server_bin=${BRISEL_SERVER_BIN:-$build/bin/brisel-server}
now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Starts brisel-server with its own data folder; sets $base and $server_pid.
start_server() {
  local port
  port=$(awk 'BEGIN { srand(); print 20000 + int(rand() * 20000) }')
  "$server_bin" --listen "127.0.0.1:$port" --data "$work/data" --max-upload 8G 2>"$work/server.log" &
  server_pid=$!
  base=http://127.0.0.1:$port
  for _ in $(seq 200); do curl -sf "$base/health" >/dev/null && { sign_up_publisher; return 0; }; sleep 0.05; done
  echo "brisel-server did not start"; cat "$work/server.log"; exit 1
}
# A studio account for the benchmark; its session ($session) goes on every request, as
# BRISEL_SESSION does for brisel-cli.
sign_up_publisher() {
  session=$(curl -sf -H 'Content-Type: application/json' -d '{"name":"studio","password":"bench","mode":"create"}' \
    "$base/friends/register" | sed -n 's/.*"session":"\([0-9a-f]*\)".*/\1/p')
  [[ -n $session ]] || { echo "bench: signing up failed"; cat "$work/server.log"; exit 1; }
  export BRISEL_SESSION=$session
}
stop_server() { [[ -n ${server_pid:-} ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; true; }

# make_release_zip FILE MIB: a Linux release zip holding MIB MiB of random bytes (stored, so the
# archive is as large as its content) and a launch script.
make_release_zip() {
  local dir
  dir=$(mktemp -d "$work/zip.XXXXXX")
  head -c "$2M" /dev/urandom >"$dir/data.pck"
  printf '#!/bin/sh\nexit 0\n' >"$dir/run.sh" && chmod +x "$dir/run.sh"
  mkdir -p "$(dirname "$1")"
  (cd "$dir" && zip -q -0 "$1" run.sh data.pck)
  rm -rf "$dir"
}
