#!/usr/bin/env bash
# Whole-process time of the small tolvarin-cli commands against the standard tools a technician
# compares them with, on the same files: hexdump --whole and the exports against xxd of the
# file they read, the imports against xxd of the text they read, info, diff and check against
# cmp. Each command and its baseline run in turn (A B A B ...), so a drift of the machine's
# speed hits both; the figures are medians over the runs, the ratio the median of the pairs'.
# cmp of a file with itself reads nothing and cmp stops at the first difference, so the lines
# "vs cmp of equal copies" add a baseline that reads the whole image, as info, diff and check do.
#
# Usage: bench/startup_vs_baseline.sh [BUILD_DIR] [RUNS] [FILTER]
#   BUILD_DIR  a build with tolvarin-cli and tolvarin-sample-image (default build-rel)
#   RUNS       pairs per command (default 30)
#   FILTER     only the lines whose label contains it
set -euo pipefail
build="${1:-build-rel}"
runs="${2:-30}"
filter="${3:-}"
cli="$build/src/cli/tolvarin-cli"
sample="$build/tools/tolvarin-sample-image"
for tool in "$cli" "$sample"; do
  [[ -x "$tool" ]] || { echo "missing $tool (build it first)" >&2; exit 2; }
done
for tool in xxd cmp; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A settings file of its own, as a technician's would be after the first start.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Ostmere"
printf '[General]\nKnownIDLocations="1560029,1567857,1536149"\nTCSBin=TCS\nTPTBin=TPT\n' \
  >"$XDG_CONFIG_HOME/Ostmere/Tolvarin.ini"

# Full lists: 2,182 channels and 254 transponders, in the data area and in a full firmware.
for size in 512k 2m; do
  opt=()
  [[ $size == 2m ]] && opt=(--firmware)
  "$sample" "${opt[@]}" --channels 2182 --transponders 254 "$work/a-$size.bin" >/dev/null
  # The second image is the first with one channel's name edited, as after a day's work.
  cp "$work/a-$size.bin" "$work/b-$size.bin"
  printf 'EDITED' | dd of="$work/b-$size.bin" bs=1 seek=$((0x100)) conv=notrunc status=none
  cp "$work/a-$size.bin" "$work/same-$size.bin"
done
"$cli" export-tcs --from-image "$work/a-512k.bin" "$work/tcs.txt" >/dev/null
"$cli" export-tpt --from-image "$work/a-512k.bin" "$work/tpt.txt" >/dev/null

now_us() { local t=$EPOCHREALTIME; echo "${t/[.,]/}"; }

# measure LABEL PREPARE A B: PREPARE (untimed) runs before each A, e.g. to restore a copy.
measure() {
  local label=$1 prepare=$2 a=$3 b=$4
  [[ -z $filter || $label == *"$filter"* ]] || return 0
  local times=() t0 t1 t2
  eval "$prepare"; eval "$a" >/dev/null 2>&1 || true; eval "$b" >/dev/null 2>&1 || true  # warm-up
  for ((i = 0; i < runs; i++)); do
    eval "$prepare"
    t0=$(now_us); eval "$a" >/dev/null 2>&1 || true; t1=$(now_us)
    eval "$b" >/dev/null 2>&1 || true; t2=$(now_us)
    times+=("$((t1 - t0)) $((t2 - t1))")
  done
  printf '%s\n' "${times[@]}" | awk -v label="$label" '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { n++; a[n] = $1; b[n] = $2; r[n] = $1 / ($2 > 0 ? $2 : 1) }
    END { printf "%-34s %8.2f %8.2f %7.2fx\n", label, median(a, n) / 1000, median(b, n) / 1000, median(r, n) }'
}

printf '%-34s %8s %8s %8s\n' "command (A) vs baseline (B)" "A ms" "B ms" "A/B"
for size in 512k 2m; do
  a="$work/a-$size.bin" b="$work/b-$size.bin"
  measure "hexdump --whole $size vs xxd" : "'$cli' hexdump '$a' --whole" "xxd '$a'"
  measure "info $size vs cmp" : "'$cli' info '$a'" "cmp '$a' '$a'"
  measure "diff $size vs cmp" : "'$cli' diff '$a' '$b'" "cmp '$a' '$b'"
  measure "diff $size vs cmp of equal copies" : "'$cli' diff '$a' '$b'" "cmp '$a' '$work/same-$size.bin'"
  measure "check $size vs cmp" : "'$cli' check '$a'" "cmp '$a' '$a'"
  measure "info $size vs cmp of equal copies" : "'$cli' info '$a'" "cmp '$a' '$work/same-$size.bin'"
  measure "check $size vs cmp of equal copies" : "'$cli' check '$a'" "cmp '$a' '$work/same-$size.bin'"
  measure "export-tcs $size vs xxd" : "'$cli' export-tcs --from-image '$a' -" "xxd '$a'"
  measure "export-tpt $size vs xxd" : "'$cli' export-tpt --from-image '$a' -" "xxd '$a'"
  measure "import-tcs $size vs xxd" "cp '$a' '$work/c.bin'" \
    "'$cli' import-tcs --to-image '$work/c.bin' '$work/tcs.txt'" "xxd '$work/tcs.txt'"
  measure "import-tpt $size vs xxd" "cp '$a' '$work/c.bin'" \
    "'$cli' import-tpt --to-image '$work/c.bin' '$work/tpt.txt'" "xxd '$work/tpt.txt'"
done
