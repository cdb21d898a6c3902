#!/usr/bin/env bash
# Sets everything up, then starts the client on the embedded demo database. Extra arguments go
# to the client (for example --batch --open app://CCUser).
#
# The demo's documents live on an FTP server on this machine: pyftpdlib on 127.0.0.1:2121 with
# the account demo / demo-ftp (the demo database's FTP options), serving a folder inside the
# user's data folder. It runs as long as the client does.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bin="${TAVRO_BUILD_DIR:-$here/build}/bin/tavro"

data="${XDG_DATA_HOME:-$HOME/.local/share}/Tavro/tavro"
ftp_root="$data/ftp"
mkdir -p "$ftp_root"
if [[ " $* " != *" --db "* ]]; then
  # The demo documents need their files on the server: make the demo database first (installing
  # it again changes nothing), then give every document without a file a sample one.
  QT_QPA_PLATFORM=offscreen "$bin" --init --demo >/dev/null
  /usr/bin/python3 "$here/scripts/demo-ftp-files.py" "$data/tavro-demo.sqlite" "$ftp_root"
fi

/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p 2121 -u demo -P demo-ftp -d "$ftp_root" -w -r 30000-30100 \
  >"$data/demo-ftp.log" 2>&1 &
ftp_pid=$!
trap 'kill "$ftp_pid" 2>/dev/null || true' EXIT
set +e
"$bin" "$@"
status=$?
exit $status
