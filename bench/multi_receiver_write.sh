#!/usr/bin/env bash
# One image written at once to N simulated receivers paced at 115200 bps (N = 1, 2, 4, 8 by
# default): wall time against one receiver, and the client's CPU (user + system, from the
# kernel's rusage of the finished child, as bash's time reports it) per link as a share of one
# core.
# Usage: bench/multi_receiver_write.sh [BUILD_DIR] (default build-rel)
#   COUNTS="1 2 4 8"      the numbers of receivers
#   ERASE="3 5 6 7"       data-area blocks (0-7) emptied in the image, so that a run is short;
#                         ERASE="" writes the whole sample image
set -euo pipefail
build="${1:-build-rel}"
counts="${COUNTS:-1 2 4 8}"
erase="${ERASE-3 5 6 7}"
cli="$build/src/cli/tolvarin-cli"
sim="$build/tools/receiver_sim/tolvarin-receiver-sim"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

image="$work/image.bin"
"$build/tools/tolvarin-sample-image" "$image" >/dev/null
for b in $erase; do
  head -c 65536 /dev/zero | tr '\0' '\377' |
    dd of="$image" bs=65536 seek="$b" conv=notrunc status=none
done

start_sims() {  # N: starts N paced simulators, their devices in $ports
  ports=()
  for i in $(seq "$1"); do
    "$sim" --pace --erase-ms 5 >"$work/sim$i.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
      grep -q '^PTY ' "$work/sim$i.out" && break
      sleep 0.05
    done
    ports+=(--port "$(sed -n 's/^PTY //p' "$work/sim$i.out")")
  done
}
stop_sims() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait "${pids[@]}" 2>/dev/null || true
  pids=()
}

printf '%3s %10s %8s %10s %14s %s\n' N wall_s x_one cpu_s cpu_per_link result
one=""
TIMEFORMAT='%R %U %S'
for n in $counts; do
  start_sims "$n"
  times=$({ time "$cli" --yes receiver write "$image" "${ports[@]}" >"$work/log$n" 2>&1; } 2>&1) ||
    { echo "N=$n failed, log:"; tail -20 "$work/log$n"; exit 1; }
  stop_sims
  read -r wall user sys <<<"$times"
  [ -z "$one" ] && one=$wall
  done=$(grep -c ' Done ' "$work/log$n" || true)
  [ "$n" = 1 ] && done=$(grep -c 'bytes written' "$work/log$n" || true)
  awk -v n="$n" -v w="$wall" -v o="$one" -v u="$user" -v s="$sys" -v d="$done" 'BEGIN {
    printf "%3d %10.2f %8.3f %10.2f %13.2f%% %d/%d done\n", n, w, w / o, u + s,
           100 * (u + s) / w / n, d, n }'
done
