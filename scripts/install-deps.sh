#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, run and test RezadAzed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang libclang-rt-dev pkg-config ccache qt6-base-dev qt6-websockets-dev qt6-httpserver-dev
  qt6-svg-dev libqt6sql6-sqlite qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0 libgumbo-dev
  libsodium-dev libbenchmark-dev mold xvfb xauth dbus dbus-user-session gnome-keyring fonts-dejavu-core
  fonts-material-design-icons-iconfont clang-format libical-dev woff2 qt6-translations-l10n)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm is only needed for the icon font; it may come from elsewhere than Debian.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The outline icon font comes from npm; the Debian icon font is the fallback when it cannot be had.
font=assets/fonts/material-icons-outlined.woff2
if [ ! -s "$font" ]; then
  mkdir -p assets/fonts
  tmp=$(mktemp -d)
  if (cd "$tmp" && npm pack --silent @material-design-icons/font >/dev/null 2>&1 && tar xzf ./*.tgz); then
    cp "$tmp"/package/material-icons-outlined.woff2 "$font" 2>/dev/null || true
  fi
  rm -rf "$tmp"
  [ -s "$font" ] || echo "install-deps: icon font not fetched; the Debian icon font will be used"
fi
# Unpacked once here to plain TrueType, which the program reads as it stands: the web form is
# unpacked again each time a face is made of it, the first time on the start's critical path.
if [ -s "$font" ] && [ ! -s "${font%.woff2}.ttf" ]; then
  woff2_decompress "$font" >/dev/null 2>&1 || true
  [ -s "${font%.woff2}.ttf" ] || echo "install-deps: icon font not unpacked; its web form will be used"
fi
