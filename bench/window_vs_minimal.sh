#!/usr/bin/env bash
# The desktop program from launch to its first paint with a 512 KB image, against the smallest
# Qt Widgets window, on a virtual X display (Xvfb): each a whole process, in turn (A B A B ...),
# ended by bench/first_paint_exit.cpp at its first window's first expose. Medians of the runs;
# the ratio is the median of the pairs'.
#
# Usage: bench/window_vs_minimal.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  a build with TOLVARIN_BENCH=ON (default build-rel)
#   RUNS       pairs (default 30)
set -euo pipefail
build="$(cd "${1:-build-rel}" && pwd)"
runs="${2:-30}"
program="$build/src/gui/tolvarin"
minimal="$build/bench/minimal_window"
hook="$build/bench/libfirst_paint_exit.so"
for f in "$program" "$minimal" "$hook" "$build/tools/tolvarin-sample-image"; do
  [[ -e "$f" ]] || { echo "missing $f (build with -DTOLVARIN_BENCH=ON)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "missing Xvfb" >&2; exit 2; }

work="$(mktemp -d)"
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break; sleep 0.1; done
export DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
"$build/tools/tolvarin-sample-image" --channels 2182 --transponders 254 "$work/a.bin" >/dev/null

now_us() { local t=$EPOCHREALTIME; echo "${t/[.,]/}"; }
run() { LD_PRELOAD="$hook" "$@" >/dev/null 2>&1 || echo "exit $? from $*" >&2; }
run "$program" "$work/a.bin"; run "$minimal"  # warm-up
for ((i = 0; i < runs; i++)); do
  t0=$(now_us); run "$program" "$work/a.bin"; t1=$(now_us); run "$minimal"; t2=$(now_us)
  echo "$((t1 - t0)) $((t2 - t1))"
done | awk '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { n++; a[n] = $1; b[n] = $2; r[n] = $1 / ($2 > 0 ? $2 : 1) }
  END { printf "tolvarin IMAGE (512 KB) to first paint: %.1f ms\nminimal Qt Widgets window:            %.1f ms\nratio (median of pairs):              %.2fx\n", median(a, n) / 1000, median(b, n) / 1000, median(r, n) }'
