#!/usr/bin/env bash
# Sets everything up, then runs every test. Tests start their own servers (MariaDB, FTP, HTTP)
# on loopback in temporary folders.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
cd "${TAVRO_BUILD_DIR:-$here/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600
