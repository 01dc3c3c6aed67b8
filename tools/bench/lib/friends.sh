# Shared by the server benchmarks (POSIX sh): JSON posts to the server at $base, and the two
# friends alice and bob whose room dm-alice-bob the benchmarks use. Signing up gives each a
# session ($alice_session, $bob_session); posts carry alice's unless post_as names another.
post_as() { curl -sf -H 'Content-Type: application/json' -H "X-Brisel-Session: $1" -d "$3" "$base$2" >/dev/null; }
post() { post_as "$alice_session" "$1" "$2"; }
# sign_up NAME: creates the account and prints its session.
sign_up() {
  curl -sf -H 'Content-Type: application/json' -d "{\"name\":\"$1\",\"password\":\"bench\",\"mode\":\"create\"}" \
    "$base/friends/register" | sed -n 's/.*"session":"\([0-9a-f]*\)".*/\1/p'
}
make_alice_and_bob() {
  alice_session=$(sign_up alice)
  bob_session=$(sign_up bob)
  [ -n "$alice_session" ] && [ -n "$bob_session" ] || { echo "bench: signing up alice and bob failed" >&2; exit 1; }
  post_as "$alice_session" /friends/request '{"from":"alice","to":"bob"}'
  post_as "$bob_session" /friends/respond '{"from":"alice","to":"bob","accept":true}'
}
