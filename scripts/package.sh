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
  tolvarin_changelog tolvarin-sample-image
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
# The packaged command line stores a setting through the packaged settings library, which it
# finds beside itself and which uses the shared C++ runtime while the program has its own.
mkdir -p "$root/home/Ostmere"
printf '[General]\nKnownIDLocations="5"\n' >"$root/home/Ostmere/Tolvarin.ini"
"$build/tools/tolvarin-sample-image" "$root/home/img.bin" >/dev/null
XDG_CONFIG_HOME="$root/home" "$root/usr/bin/tolvarin-cli" save-block "$root/home/img.bin" 0 \
  "$root/home/TCS" >/dev/null 2>"$root/home/err.txt" </dev/null
if [[ -s "$root/home/err.txt" ]] || ! grep -q 'KnownIDLocations="[0-9]*,5"' \
  "$root/home/Ostmere/Tolvarin.ini"; then
  cat "$root/home/err.txt" "$root/home/Ostmere/Tolvarin.ini" >&2
  echo "package.sh: the packaged tolvarin-cli did not store its setting" >&2
  exit 1
fi
echo "package.sh: the packaged tolvarin-cli stores its settings"
# Errors fail the build; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package.sh: $deb passed desktop-file-validate, appstreamcli and lintian"
