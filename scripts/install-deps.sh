#!/usr/bin/env bash
# Installs the Debian packages Tolvarin needs to build, run and test. Safe to run again.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config ccache
  qt6-base-dev libgl1-mesa-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
  python3 xxd bash-completion
  dpkg-dev fakeroot file help2man lintian appstream desktop-file-utils
  qt6-translations-l10n
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
