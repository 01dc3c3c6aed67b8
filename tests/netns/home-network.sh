#!/bin/bash
# A home network in network namespaces for the network probe's tests and benchmark. Only veth
# pairs between these namespaces: nothing is created in, or routed to, the host's namespace.
#
#   client --lan0|lan-- router --wan|cust-- isp --transit|isp0-- inet
#   192.168.77.10        .1 / WAN           (second NAT)         STUN 198.51.100.1:19302,
#                                                                 .2:19302, .3:443
#
#   home-network.sh up MODE    build it and start the servers (prints the client's name)
#   home-network.sh down       end the servers this script started and delete the namespaces
# MODE: open | cone | cone_noupnp | symmetric | double | cgnat | offline
# Env: NS_PREFIX (required: unique per run), WORKDIR (required: pids, logs, configs).
# "11.22.x" stands for the public internet inside the namespaces: the UPnP gateway only reports
# an external address that is not reserved.
set -euo pipefail
P=${NS_PREFIX:?NS_PREFIX must be set}
DIR=${WORKDIR:?WORKDIR must be set}
C=${P}client R=${P}router I=${P}isp N=${P}inet
S1=198.51.100.1 S2=198.51.100.2 S3=198.51.100.3

ex() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

down() {
  set +e
  if [[ -f $DIR/pids ]]; then  # only the processes started below, each checked by its name
    local live=() pid name
    while read -r pid name; do
      [[ "$(cat /proc/$pid/comm 2>/dev/null)" == "$name" ]] && live+=("$pid")
    done <"$DIR/pids"
    # Test servers with nothing to save: ended at once, so tearing down takes no waiting.
    for pid in "${live[@]}"; do kill -9 "$pid"; done
    rm -f "$DIR/pids"
  fi
  for ns in "$C" "$R" "$I" "$N"; do ip netns del "$ns" 2>/dev/null; done
  return 0
}

start() {  # NS NAME CMD...: in the background, its pid remembered (ip netns exec execs CMD)
  local ns=$1 name=$2; shift 2
  ip netns exec "$ns" "$@" >"$DIR/$name.out" 2>&1 &
  echo "$! $(basename "$1" | cut -c1-15)" >>"$DIR/pids"
}

wait_listening() {  # NS ss-ARGS...
  local ns=$1; shift
  for _ in $(seq 200); do ex "$ns" ss -Hn "$@" | grep -q . && return 0; sleep 0.02; done
  echo "nothing listening in $ns for: $*" >&2; return 1
}

up() {
  local mode=$1
  case $mode in open|cone|cone_noupnp|symmetric|double|cgnat|offline) ;; *)
    echo "unknown mode $mode" >&2; exit 2 ;; esac
  mkdir -p "$DIR"
  for ns in "$C" "$R" "$I" "$N"; do ip netns add "$ns"; ip -n "$ns" link set lo up; done
  # Fixed IPv6 addresses only: no link-local address with a random part on the client.
  ex "$C" sysctl -qw net.ipv6.conf.default.addr_gen_mode=1
  ip -n "$C" link add lan0 type veth peer name lan netns "$R"
  ip -n "$R" link add wan type veth peer name cust netns "$I"
  ip -n "$I" link add transit type veth peer name isp0 netns "$N"
  for l in "$C lan0" "$R lan" "$R wan" "$I cust" "$I transit" "$N isp0"; do
    set -- $l; ip -n "$1" link set "$2" up
  done
  ex "$R" sysctl -qw net.ipv4.ip_forward=1
  ex "$I" sysctl -qw net.ipv4.ip_forward=1

  ip -n "$N" addr add 192.0.2.1/24 dev isp0
  for s in $S1 $S2 $S3; do ip -n "$N" addr add $s/32 dev lo; done
  ip -n "$I" addr add 192.0.2.2/24 dev transit
  ip -n "$I" route add default via 192.0.2.1

  local cip=192.168.77.10/24 rlan=192.168.77.1/24 gw=192.168.77.1 wan cust wgw nat=masquerade upnp=0
  case $mode in
    open)        cip=11.22.33.130/25 rlan=11.22.33.129/25 gw=11.22.33.129
                 wan=11.22.33.2/25 cust=11.22.33.1/25 wgw=11.22.33.1 nat= ;;
    cone)        wan=11.22.33.2/24 cust=11.22.33.1/24 wgw=11.22.33.1 upnp=1 ;;
    cone_noupnp) wan=11.22.33.2/24 cust=11.22.33.1/24 wgw=11.22.33.1 ;;
    symmetric)   wan=11.22.33.2/24 cust=11.22.33.1/24 wgw=11.22.33.1 nat="masquerade fully-random" ;;
    double)      wan=11.22.44.2/24 cust=11.22.44.1/24 wgw=11.22.44.1 upnp=1 ;;
    cgnat)       wan=100.64.0.2/10 cust=100.64.0.1/10 wgw=100.64.0.1 ;;
    offline)     ;;
  esac
  ip -n "$C" addr add "$cip" dev lan0
  ip -n "$C" addr add 2001:db8:77::10/64 dev lan0 nodad
  ip -n "$R" addr add "$rlan" dev lan
  if [[ $mode == offline ]]; then  # the client has a LAN but no way out
    echo "$C"; return 0
  fi
  ip -n "$C" route add default via "$gw"
  ip -n "$R" addr add "$wan" dev wan
  ip -n "$R" route add default via "$wgw"
  ip -n "$I" addr add "$cust" dev cust
  case $mode in
    open)   ip -n "$I" route add 11.22.33.128/25 via 11.22.33.2
            ip -n "$N" route add 11.22.33.0/24 via 192.0.2.2 ;;
    double) ip -n "$N" route add 11.22.33.0/24 via 192.0.2.2 ;;
    cgnat)  ip -n "$N" route add 100.64.0.0/10 via 192.0.2.2 ;;
    *)      ip -n "$N" route add 11.22.33.0/24 via 192.0.2.2 ;;
  esac

  if [[ -n $nat ]]; then
    # The home router: LAN to WAN only, with the chains the UPnP daemon fills in.
    ex "$R" nft -f - <<NFT
table inet filter {
  chain forward {
    type filter hook forward priority filter; policy drop;
    ct state established,related accept
    iifname "lan" oifname "wan" accept
    jump miniupnpd
  }
  chain miniupnpd { }
  chain prerouting {
    type nat hook prerouting priority dstnat; policy accept;
    jump prerouting_miniupnpd
  }
  chain postrouting {
    type nat hook postrouting priority srcnat; policy accept;
    jump postrouting_miniupnpd
    oifname "wan" ip saddr 192.168.77.0/24 $nat
  }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
NFT
  fi
  if [[ $mode == double ]]; then  # the ISP's box in front of the router: a second NAT
    ex "$I" nft -f - <<NFT
table ip ispnat {
  chain postrouting {
    type nat hook postrouting priority srcnat; policy accept;
    oifname "transit" snat to 11.22.33.1
  }
}
NFT
    ip -n "$N" route add 11.22.33.1/32 via 192.0.2.2
  fi

  local name=1
  for pair in "$S1 19302" "$S2 19302" "$S3 443"; do
    set -- $pair
    start "$N" "stun$name" turnserver -n --stun-only -L "$1" -p "$2" --no-cli --no-tls --no-dtls \
      --no-rfc5780 --simple-log --pidfile "$DIR/stun$name.pid" --log-file "$DIR/stun$name.log" \
      --db "$DIR/stun$name.db"
    name=$((name + 1))
  done
  if [[ $upnp == 1 ]]; then
    cat >"$DIR/miniupnpd.conf" <<CONF
ext_ifname=wan
listening_ip=lan
http_port=5000
enable_natpmp=no
enable_upnp=yes
secure_mode=yes
system_uptime=yes
uuid=3e2f1d3c-0000-4000-8000-00000000b215
lease_file=$DIR/upnp.leases
allow 1024-65535 192.168.77.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
    start "$R" miniupnpd miniupnpd -d -f "$DIR/miniupnpd.conf" -P "$DIR/miniupnpd.pid"
  fi
  wait_listening "$N" -lu "src $S1:19302"
  wait_listening "$N" -lu "src $S2:19302"
  wait_listening "$N" -lu "src $S3:443"
  if [[ $upnp == 1 ]]; then
    wait_listening "$R" -lt "sport = :5000"
    wait_listening "$R" -lu "sport = :1900"
  fi
  echo "$C"
}

case ${1:-} in
  up) down; up "${2:-}" ;;
  down) down ;;
  *) echo "usage: $0 up MODE | down" >&2; exit 2 ;;
esac
