#!/bin/sh
# Import and export of the Tabulo module beside their limits, for 100,000 and 400,000 rows:
#   sqlite3's own .import of the same rows as CSV (the insert limit) and a plain libxlsxwriter
#   program writing them from memory (the write limit). Usage: bench/tabulo_io.sh BUILD_DIR [ROWS...]
set -e
build=${1:?build folder}
shift
[ $# -gt 0 ] || set -- 100000 400000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for rows in "$@"; do
  echo "== $rows rows"
  "$build/bin/tabulo_io" prepare "$rows" "$work"
  "$build/bin/tabulo_io" export "$work"
  "$build/bin/tabulo_export_baseline" "$rows" "$work/baseline.xlsx"
  "$build/bin/tabulo_io" import "$work"
  rm -f "$work/csv.db"
  /usr/bin/time -f "sqlite3 .import: $rows rows  %e s  peak %M KiB" \
    sqlite3 "$work/csv.db" "CREATE TABLE B (iNo INTEGER PRIMARY KEY, vName, vCode, iQty, fPrice, fAmount, dDate, bFlag, vMemo, iLevel);" \
    ".mode csv" ".import $work/data.csv B"
done
