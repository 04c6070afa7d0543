#!/usr/bin/env bash
# Installs what is missing, builds Tolvarin and starts it, optionally with an image to load.
# With no image, a sample image is made in ./out and loaded so there is something to see.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVARIN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
image="${1:-}"
if [ -z "$image" ]; then
  mkdir -p out
  image=out/Flash512K.bin
  [ -f "$image" ] || ./build/tools/tolvarin-sample-image --channels 250 --transponders 40 "$image"
fi
exec ./build/src/gui/tolvarin "$image"
