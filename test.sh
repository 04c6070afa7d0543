#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and warnings as errors, runs every test, and builds and checks the Debian package. With clang++
# on the machine, the fuzz targets are then built in build-fuzz and each tries a fixed, small
# number of inputs.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTOLVARIN_SANITIZE=ON -DTOLVARIN_WERROR=ON \
  -DTOLVARIN_BENCH=ON >/dev/null
cmake --build build-test -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
cd build-test
ctest --output-on-failure -j"$(nproc)" --timeout 600
cd ..

# The Debian package, from its own Release build, checked by lintian and the metadata validators.
./scripts/package.sh

if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DTOLVARIN_FUZZ=ON \
    -DTOLVARIN_TESTS=OFF -DTOLVARIN_GUI=OFF -DTOLVARIN_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j"$(nproc)" --target tolvarin_fuzzers
  (cd build-fuzz && ctest --output-on-failure -j"$(nproc)" --timeout 600)
else
  echo "test.sh: clang++ not found; the fuzz targets were not run" >&2
fi
