#!/bin/sh
# Import and export of the Tabulo module beside their limits, for 100,000 and 400,000 rows:
#   sqlite3's own .import of the same rows as CSV (the insert limit) and a plain libxlsxwriter
#   program writing them from memory (the write limit).
# Usage: bench/tabulo_io.sh BUILD_DIR [ROWS...]; REPEAT=N (default 3) runs each program N times,
# each next to its limit, and ends with the best time of each: on a shared machine single runs drift.
set -e
build=${1:?build folder}
shift
[ $# -gt 0 ] || set -- 100000 400000
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The seconds of a "... N s  peak M MiB" line.
seconds() { sed -n 's/.*  \([0-9.]*\) s  .*/\1/p'; }
best() { sort -n | head -1; }

for rows in "$@"; do
  echo "== $rows rows"
  "$build/bin/tabulo_io" prepare "$rows" "$work" 2>/dev/null
  : >"$work/times"
  i=0
  while [ $i -lt "$repeat" ]; do
    "$build/bin/tabulo_io" export "$work" 2>/dev/null | tee -a "$work/export.log"
    "$build/bin/tabulo_export_baseline" "$rows" "$work/baseline.xlsx" | tee -a "$work/baseline.log"
    "$build/bin/tabulo_io" import "$work" 2>/dev/null | tee -a "$work/import.log"
    rm -f "$work/csv.db"
    /usr/bin/time -f "sqlite3 .import: $rows rows  %e s  peak %M KiB" \
      sqlite3 "$work/csv.db" "CREATE TABLE B (iNo INTEGER PRIMARY KEY, vName, vCode, iQty, fPrice, fAmount, dDate, bFlag, vMemo, iLevel);" \
      ".mode csv" ".import $work/data.csv B" 2>&1 | tee -a "$work/sqlite.log"
    i=$((i + 1))
  done
  export_best=$(seconds <"$work/export.log" | best)
  baseline_best=$(seconds <"$work/baseline.log" | best)
  import_best=$(seconds <"$work/import.log" | best)
  sqlite_best=$(seconds <"$work/sqlite.log" | best)
  awk -v r="$repeat" -v e="$export_best" -v eb="$baseline_best" -v i="$import_best" -v ib="$sqlite_best" 'BEGIN {
    printf "best of %d: export %.2f s / limit %.2f s = %.2fx; import %.2f s / limit %.2f s = %.2fx\n", r, e, eb, e / eb, i, ib, i / ib
  }'
  rm -f "$work"/*.log
done
