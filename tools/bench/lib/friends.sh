# Shared by the server benchmarks (POSIX sh): JSON posts to the server at $base, and the two
# friends alice and bob whose room dm-alice-bob the benchmarks use.
post() { curl -sf -H 'Content-Type: application/json' -d "$2" "$base$1" >/dev/null; }
make_alice_and_bob() {
  post /friends/register '{"name":"alice","password":"bench","mode":"create"}'
  post /friends/register '{"name":"bob","password":"bench","mode":"create"}'
  post /friends/request '{"from":"alice","to":"bob"}'
  post /friends/respond '{"from":"alice","to":"bob","accept":true}'
}
