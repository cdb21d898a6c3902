#!/usr/bin/env bash
# Sets everything up, then starts the client on the embedded demo database. Extra arguments go
# to the client (for example --batch --open app://CCUser).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
exec "${TAVRO_BUILD_DIR:-$here/build}/bin/tavro" "$@"
