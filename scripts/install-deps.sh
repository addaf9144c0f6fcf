#!/usr/bin/env bash
# Installs every Debian 12 package Velmora needs to build, test and run. Quick when nothing is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
    libgl-dev libxkbcommon-dev libxcb1-dev
    libsqlite3-dev sqlite3 libplist-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-dev
    zsh lsof python3 dbus dbus-bin dbus-daemon fonts-noto-cjk tzdata locales desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
