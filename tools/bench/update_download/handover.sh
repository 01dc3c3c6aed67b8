#!/usr/bin/env bash
# The Linux hand-over: from "install" (the running stand-in app starting the install) to the new
# version up and reporting, side by side with a plain stop-and-start of the same executable in the
# same run. The stand-in (native/tests/update/update_standin.cpp) says one line once it runs.
# The package download is measured on its own, so the hand-over's own share can be told apart.
#   tools/bench/update_download/handover.sh [BUILD_DIR]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
[[ -n ${BRISEL_IN_NETLESS:-} ]] || exec env BRISEL_IN_NETLESS=1 "$repo/tools/netless" "$0" "$build"
work=$(mktemp -d /tmp/brisel-bench-handover.XXXXXX)
source "$repo/tools/bench/update_download/common.sh"
later=()
trap 'stop_channel; for p in "${later[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT

start_channel
publish_package "$build/bin/update_standin_new" 2.9.0
mkdir -p "$work/app" "$work/out"
export BRISEL_UPDATE_CHANNEL=$channel BRISEL_UPDATE_WORK_FOLDER=$work/update
pid_of() { sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$1"; }
gone() { while kill -0 "$1" 2>/dev/null; do sleep 0.005; done; }

: >"$work/t_handover"; : >"$work/t_plain"; : >"$work/t_download"
: >"$work/t_answer"; : >"$work/t_exit"; : >"$work/t_swap"
for _ in 1 2 3; do
  # The hand-over: install, the old one exits, the script swaps and starts the new one.
  cp "$build/bin/update_standin_old" "$work/app/brisel"
  # The hand-over starts the new version with no output of its own: the stand-ins say their lines
  # into one file, read as it grows.
  : >"$work/said"
  exec 3< <(tail -n +1 -f "$work/said"); reader=$!
  BRISEL_STANDIN_OUTPUT="$work/said" "$work/app/brisel" --install >/dev/null 2>&1 &
  old=$!
  read -r line <&3           # the running version is up
  t0=$(now)                  # ...and starts installing
  read -r line <&3           # its answer
  ta=$(now)
  wait "$old" || true        # it has exited (this shell is its parent: reaped at once)
  te=$(now)
  read -r line <&3           # the new version is up
  t1=$(now)
  later+=("$(pid_of "$line")")
  awk -v n="$((t1 - t0))" 'BEGIN { printf "%.3f\n", n / 1e9 }' >>"$work/t_handover"
  awk -v n="$((ta - t0))" 'BEGIN { printf "%.3f\n", n / 1e9 }' >>"$work/t_answer"
  awk -v n="$((te - ta))" 'BEGIN { printf "%.3f\n", n / 1e9 }' >>"$work/t_exit"
  awk -v n="$((t1 - te))" 'BEGIN { printf "%.3f\n", n / 1e9 }' >>"$work/t_swap"
  # The script keeps the backup until the new version has stayed up; stopping it sooner reads as a
  # failed start and the script would put the old one back.
  while [[ -e "$work/app/brisel.previous" ]]; do sleep 0.01; done
  kill "$(pid_of "$line")"; gone "$(pid_of "$line")"; exec 3<&-; kill "$reader" 2>/dev/null || true

  # A plain stop-and-start of the same executable.
  exec 4< <("$work/app/brisel" 2>/dev/null)
  read -r line <&4
  t0=$(now)
  kill "$(pid_of "$line")"; gone "$(pid_of "$line")"; exec 4<&-
  exec 4< <("$work/app/brisel" 2>/dev/null)
  read -r line <&4
  t1=$(now)
  later+=("$(pid_of "$line")")
  awk -v n="$((t1 - t0))" 'BEGIN { printf "%.3f\n", n / 1e9 }' >>"$work/t_plain"
  kill "$(pid_of "$line")"; gone "$(pid_of "$line")"; exec 4<&-

  # The download and verification alone.
  rm -f "$work/out/"*
  read -r seconds _ < <("$build/bin/update-download-verify" "$channel" "$work/out/brisel-update-package.bin")
  echo "$seconds" >>"$work/t_download"
done
handover=$(median <"$work/t_handover"); plain=$(median <"$work/t_plain"); download=$(median <"$work/t_download")
answer=$(median <"$work/t_answer"); exited=$(median <"$work/t_exit"); swap=$(median <"$work/t_swap")
awk -v h="$handover" -v p="$plain" -v d="$download" -v a="$answer" -v e="$exited" -v s="$swap" \
    -v b="$(stat -c %s "$build/bin/update_standin_new")" -v l="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
  printf "package: the stand-in app, %d bytes; load average %s\n", b, l
  printf "install to new version running (hand-over)   %6.3f s (median of 3)\n", h
  printf "  install to answer (download, verify, stage) %6.3f s\n", a
  printf "  answer to old version gone (exit wait)      %6.3f s (the answer must reach the page)\n", e
  printf "  old version gone to new one running         %6.3f s (script notices, renames, starts)\n", s
  printf "  download + verify alone                     %6.3f s\n", d
  printf "plain stop and start of the same program     %6.3f s (median of 3)\n", p
  printf "goal: hand-over <= 1.5 x plain + download = %.3f s; measured %.3f s (ratio %.2f)\n", 1.5 * p + d, h, h / (1.5 * p + d) }'
