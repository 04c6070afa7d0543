#!/usr/bin/env bash
# tolvarin-cli hexdump --whole against xxd over the same 512 KB image, as whole processes
# (best of 10 runs each). Usage: bench/hexdump_vs_xxd.sh [BUILD_DIR] (default build-rel).
set -euo pipefail
build="${1:-build-rel}"
image="$(mktemp)"
trap 'rm -f "$image"' EXIT
"$build/tools/tolvarin-sample-image" --channels 2182 --transponders 254 "$image" >/dev/null
best() {
  local best=999999
  for _ in $(seq 10); do
    local start end ms
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    ((ms < best)) && best=$ms
  done
  echo "$best"
}
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
echo "tolvarin-cli hexdump --whole: $(best "$build/src/cli/tolvarin-cli" hexdump "$image" --whole) ms"
echo "xxd:                          $(best xxd "$image") ms"
