#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Idempotent: packages already present are skipped by apt itself.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev libfreetype-dev libharfbuzz-dev libpixman-1-dev
  libx11-dev libxext-dev libxrender-dev libxkbcommon-dev libxkbcommon-x11-dev
  fonts-liberation2 fonts-dejavu-core
  pxlib-dev
  # postgresql: the server binaries the SQL tests start a server of their own with
  libsqlite3-dev sqlite3 libpq-dev postgresql
  locales
  xvfb xdotool x11-apps x11-utils xclip imagemagick poppler-utils
  python3-dbfread libdbd-xbase-perl
  clang-14 libclang-rt-14-dev
  libcups2-dev cups cups-filters
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
