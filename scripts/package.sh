#!/usr/bin/env bash
# Builds the Debian package from a Release build of the programs (no tests, no benchmarks) in
# build-pkg, with Debian's hardening flags, and checks it: lintian, the AppStream metainfo and
# the desktop entry. The package is left as build-pkg/tolvarin_*.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOLVARIN_PACKAGE_BUILD_DIR:-build-pkg}
# Debian's hardening flags, all of them (bind now, PIE, fortified functions, ...).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVARIN_TESTS=OFF -DTOLVARIN_BENCH=OFF \
  -DTOLVARIN_FUZZ=OFF -DTOLVARIN_SANITIZE=OFF -DTOLVARIN_MANPAGES=ON -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
# Only what the package holds (not the sample image maker and the simulator).
cmake --build "$build" -j"$(nproc)" --target tolvarin tolvarin-cli tolvarin_manpages \
  tolvarin_changelog
rm -f "$build"/tolvarin_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tolvarin_*.deb)
echo "package.sh: built $deb"

# Check what the package holds, unpacked.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
# Errors fail the build; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package.sh: $deb passed desktop-file-validate, appstreamcli and lintian"
