#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the sample
# host need. Idempotent: packages already present are not touched, and
# `apt-get update` runs once, only when something is missing. Packages
# given as arguments are installed as well (scripts/fuzz.sh asks for clang).
set -euo pipefail

PACKAGES=(
  build-essential clang libclang-rt-14-dev cmake ninja-build ccache pkg-config git lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-qpa-plugins
  zlib1g-dev libjpeg-dev libqrencode-dev
  libfontconfig-dev libfreetype-dev libharfbuzz-dev
  fonts-liberation fonts-dejavu-core fonts-wqy-microhei
  libgtest-dev libgmock-dev
  poppler-utils qpdf libxml2-utils imagemagick xxd openssl python3 fp-compiler sqlite3 libsqlite3-dev
  libcups2-dev cups cups-client cups-ipp-utils dbus-daemon
  postgresql libqt6sql6-psql libpq-dev
  libqt6sql6-ibase firebird3.0-server-core firebird3.0-utils
  libqt6sql6-odbc unixodbc unixodbc-dev odbc-postgresql libsqliteodbc
  python3-fonttools python3-pypdf
  python3-olefile python3-xlrd python3-msoffcrypto-tool libreoffice-calc-nogui tzdata
  xvfb xdotool x11-utils x11-xserver-utils libx11-dev libglib2.0-dev xclip openbox
  zbar-tools python3-zxing-cpp python3-pil
  giflib-tools pngcheck tidy chromium libreoffice-draw-nogui
  libssl-dev python3-aiosmtpd
  unrtf libreoffice-writer-nogui
  libtiff-tools
  "$@"
)

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-deps: all packages present"
  exit 0
fi

echo "setup-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
