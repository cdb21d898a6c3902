#!/usr/bin/env bash
# Installs every Debian package the project needs (only what is missing), then configures and
# builds the whole tree with Ninja into ./build. Safe to run again at any time.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake g++ ninja-build ccache pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-mysql libqt6sql6-odbc unixodbc unixodbc-dev tdsodbc
  odbc-mariadb  # the data-layer tests through ODBC against the private MariaDB server
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev openssl libfreexl-dev libxlsxwriter-dev
  libzip-dev zipcmp zipmerge ziptool libpugixml-dev libarchive-dev libsodium-dev libsqlite3-dev libmariadb-dev
  fonts-wqy-microhei mariadb-server python3-pyftpdlib libreoffice-calc-nogui gcab
  libreoffice-writer-nogui poppler-utils python3-docx  # Word templates: legacy .doc conversion, PDF checks, the bench peer
  libqt6svg6  # SVG icon engine: the toolbar icons are SVG files
  qt6-translations-l10n  # Qt's own dialogs and context menus in Chinese
  python3-openssl curl  # the FTPS test server; the transfer benchmark's peer
  python3-reportlab  # the print-form benchmark's peer (the print-form tests check PDFs with poppler-utils, above)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "正在安装缺少的软件包: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

build=${TAVRO_BUILD_DIR:-$here/build}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout, so a fresh clone in another folder reuses the cache.
  export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
