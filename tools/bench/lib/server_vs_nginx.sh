# Shared by the server benchmarks: starts brisel-server with two friends and nginx serving
# the same answer as a static file, then runs wrk against both, round by round.
# The caller sets $repo, $what, $content_type and defines prepare() (sets $path, writes
# $work/answer.bin, and may set $read_session to read as bob instead of alice), then sources
# this file. nginx gets the same session header, which it ignores.
build=${1:-$repo/build}
server_bin=${BRISEL_SERVER_BIN:-$build/bin/brisel-server}
rounds=${ROUNDS:-5}
secs=${SECONDS_PER_ROUND:-5}
threads=${SERVER_THREADS:-2}
work=$(mktemp -d /tmp/brisel-bench-signal-XXXXXX)
server_pid=""; nginx_pid=""; helper_pid=""  # helper: a background loop prepare() may start
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  # Not waited for: the helper ends by itself once the server is gone.
  [ -n "$helper_pid" ] && kill "$helper_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$server_bin" --listen 127.0.0.1:18801 --data "$work/data" --threads "$threads" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do curl -sf http://127.0.0.1:18801/health >/dev/null && break; sleep 0.05; done
base=http://127.0.0.1:18801
. "$repo/tools/bench/lib/friends.sh"
make_alice_and_bob
read_session=$alice_session
prepare  # defined by the calling script: sets $path and writes $work/answer.bin
size=$(wc -c <"$work/answer.bin")

mkdir -p "$work/www" "$work/nginx"
cp "$work/answer.bin" "$work/www/answer.bin"
# Started as root, nginx serves as an unprivileged user: it must be able to read the file,
# or every answer is a small 403 and the comparison means nothing.
chmod a+rx "$work" "$work/www"
chmod a+r "$work/www/answer.bin"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $threads;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
daemon off;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:18802;
    location / { root $work/www; default_type $content_type; }
  }
}
CONF
nginx -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
for _ in $(seq 100); do curl -sf http://127.0.0.1:18802/answer.bin >/dev/null && break; sleep 0.05; done
# Both sides must answer 200 with the same bytes before anything is timed.
for url in "$base$path" "http://127.0.0.1:18802/answer.bin"; do
  if ! curl -sf -H "X-Brisel-Session: $read_session" -o "$work/check.bin" "$url" || ! cmp -s "$work/check.bin" "$work/answer.bin"; then
    echo "bench: $url does not answer 200 with the expected $size bytes" >&2
    exit 1
  fi
done

run() { # url -> "req/s p99_ms"; a round with any failed answer stops the bench
  wrk -t2 -c64 -d"${secs}s" --latency -H "X-Brisel-Session: $read_session" "$1" 2>/dev/null | awk '
    /Non-2xx|Socket errors/ { print "bench: " $0 > "/dev/stderr"; bad = 1 }
    /Requests\/sec/ { rps = $2 }
    /^ +99%/ { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v = v / 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) } else if (v ~ /s$/) { sub(/s$/, "", v); v = v * 1000 } p99 = v }
    END { if (bad) exit 1; printf "%.0f %.2f\n", rps, p99 }'
}

echo "$what: $size bytes; wrk -t2 -c64 -d${secs}s; server and nginx with $threads threads/workers"
printf '%-6s %14s %10s %14s %10s %7s\n' round server_req/s p99_ms nginx_req/s p99_ms ratio
total_s=0; total_n=0
for r in $(seq "$rounds"); do
  out=$(run "$base$path") || exit 1
  set -- $out; s_rps=$1; s_p99=$2
  out=$(run "http://127.0.0.1:18802/answer.bin") || exit 1
  set -- $out; n_rps=$1; n_p99=$2
  ratio=$(awk -v a="$s_rps" -v b="$n_rps" 'BEGIN { printf "%.2f", a / b }')
  printf '%-6s %14s %10s %14s %10s %7s\n' "$r" "$s_rps" "$s_p99" "$n_rps" "$n_p99" "$ratio"
  total_s=$((total_s + s_rps)); total_n=$((total_n + n_rps))
done
awk -v a="$total_s" -v b="$total_n" 'BEGIN { printf "overall ratio (server / nginx requests/s): %.2f\n", a / b }'
