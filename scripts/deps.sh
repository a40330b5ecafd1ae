#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build, run and test.
# Sourced or run by scripts/run and scripts/test; does nothing when everything is present.
set -euo pipefail

KX_PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config
  # libFuzzer targets (-DKX_FUZZ=ON)
  clang
  # Qt 6 and its SQL drivers
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc libqt6svg6
  qt6-qpa-plugins libgl-dev
  # Qt's own dialogs and menus in Chinese (qtbase_zh_CN)
  qt6-translations-l10n
  # databases
  libsqlite3-dev libpq-dev postgresql unixodbc unixodbc-dev odbc-postgresql
  # engine libraries
  libicu-dev libsodium-dev zlib1g-dev libjpeg-dev libpng-dev libtiff-dev libopenjp2-7-dev
  libxlsxwriter-dev libarchive-dev
  # the desktop-database reader of the conversions (apps/KxMdbRead), read only
  mdbtools-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev unzip
  # desktop entries checked by desktop-file-validate in the installer tests
  desktop-file-utils
  # printed PDF files read back in the print tests
  poppler-utils
  # checks of the sources (scripts/check-layers)
  python3
  # Chinese text on screen and in printed output
  fonts-wqy-zenhei
)

# What the installed programs need at run time: the list Setup checks too.
while read -r line; do
  case "$line" in ''|'#'*) ;; *) KX_PACKAGES+=("$line") ;; esac
done < "$(dirname "${BASH_SOURCE[0]}")/runtime-packages.txt"

missing=()
for p in "${KX_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
