# Shared by the update benchmarks: a loopback HTTPS update channel (the tests' channel server)
# with a certificate from an authority made for the run. Sourced; expects $repo and $work.
now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Starts the channel serving $work/root; sets $channel, $channel_pid and exports BRISEL_CA_BUNDLE.
start_channel() {
  mkdir -p "$work/root"
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n' >"$work/leaf.ext"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=Brisel-Bench-Authority \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
    -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 \
    -keyout "$work/leaf.key" -out "$work/leaf.csr" 2>/dev/null
  openssl x509 -req -days 2 -in "$work/leaf.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
    -extfile "$work/leaf.ext" -out "$work/leaf.pem" 2>/dev/null
  coproc CHANNEL { exec node "$repo/native/tests/update/channel_server.mjs" "$work/root" "$work/leaf.pem" "$work/leaf.key"; }
  local line
  read -r line <&"${CHANNEL[0]}"
  channel=https://127.0.0.1:$(sed 's/.*"port":\([0-9]*\).*/\1/' <<<"$line")
  channel_pid=$(sed 's/.*"pid":\([0-9]*\).*/\1/' <<<"$line")
  export BRISEL_CA_BUNDLE=$work/ca.pem
}
stop_channel() { [[ -n ${channel_pid:-} ]] && kill "$channel_pid" 2>/dev/null; true; }

# publish_package FILE VERSION: the file as this host's package of the manifest.
publish_package() {
  mkdir -p "$work/root/builds"
  cp "$1" "$work/root/builds/package.bin"
  local sha size
  sha=$(sha256sum "$1" | cut -d' ' -f1)
  size=$(stat -c %s "$1")
  printf '{"version":"%s","packages":{"linux-x86_64":{"url":"/builds/package.bin","sha256":"%s","size":%s}}}' \
    "$2" "$sha" "$size" >"$work/root/brisel-manifest.json"
}
