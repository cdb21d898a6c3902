#!/bin/sh
# Every benchmark of the project in one go, on generated data, each job beside its reference measured
# in the same run, ending with one table: job, rows, seconds, peak MiB, reference, its seconds, ratio.
# Builds nothing: the programs must already be in BUILD/bin.
#
# Usage: bench/run.sh [BUILD]     BUILD defaults to build/ beside bench/
#   REPEAT=N   runs per job (default 3); the table shows the best
#   BIG=N      the large size of the import, export and list form (default 1000000; 0 leaves it out)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/bin
repeat=${REPEAT:-3}
small=100000
big=${BIG:-1000000}
work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    exec 3>&-
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

for program in tabulo_io tabulo_export_baseline report_fill xlsxwriter_baseline listopen; do
  [ -x "$bin/$program" ] || { echo "missing $bin/$program: build it first" >&2; exit 2; }
done
export QT_QPA_PLATFORM=offscreen

# "SECONDS MIB" of a program's report line, whichever of the bench programs wrote it.
parse() {
  awk '
    function num(s, key,   i) { i = index(s, key); if (!i) return ""; s = substr(s, i + length(key)); sub(/[^0-9.].*/, "", s); return s }
    {
      s = num($0, "fill="); if (s == "") s = num($0, "wall=")
      if (s == "" && match($0, /[0-9.]+ s  peak/)) s = substr($0, RSTART, RLENGTH - 8)
      m = num($0, "peak_rss="); if (m != "") m = m / 1024
      if (m == "" && match($0, /peak [0-9.]+ MiB/)) m = substr($0, RSTART + 5, RLENGTH - 9)
      if (m == "" && match($0, /peak [0-9]+ KiB/)) m = substr($0, RSTART + 5, RLENGTH - 9) / 1024
      if (s != "" && m != "") { print s, m; exit }
    }'
}

# measure JOB ROWS COMMAND...: one run, its figures appended to the job's results.
measure() {
  job=$1 rows=$2
  shift 2
  # A job that reports an error (an import stopped halfway) has no time to show.
  if out=$("$@" 2>"$work/stderr") && ! printf '%s\n' "$out" | grep -q '^  error:'; then
    line=$(printf '%s\n' "$out" | parse)
  else
    line=
    printf '%s\n' "$out" >>"$work/stderr"
  fi
  if [ -z "$line" ]; then
    echo "  $job ($rows): failed" >&2
    sed 's/^/    /' "$work/stderr" | tail -5 >&2
    return 0
  fi
  printf '%s\n' "$out" | grep -E -i 'error|warning' | sed 's/^/    /' >&2 || true
  echo "$line" >>"$work/result.$job.$rows"
  echo "  $job ($rows): $line" >&2
}

# timed COMMAND...: runs a program that reports nothing itself, as "SECONDS s  peak KIB KiB".
timed() {
  /usr/bin/time -f '%e s  peak %M KiB' -o "$work/time" "$@" >/dev/null && cat "$work/time"
}

# Best run of a job: "SECONDS MIB", or nothing when every run failed.
best() {
  [ -f "$work/result.$1.$2" ] && sort -n "$work/result.$1.$2" | head -1
}

repeat_runs() {
  i=0
  while [ $i -lt "$repeat" ]; do
    "$@"
    i=$((i + 1))
  done
}

# ---- Tabulo import and export on SQLite
tabulo_round() {
  dir=$1 rows=$2
  measure export "$rows" "$bin/tabulo_io" export "$dir"
  measure export_baseline "$rows" "$bin/tabulo_export_baseline" "$rows" "$dir/baseline.xlsx"
  measure import_sqlite "$rows" "$bin/tabulo_io" import "$dir"
  rm -f "$dir/csv.db"
  measure sqlite_import "$rows" timed sqlite3 "$dir/csv.db" \
    "CREATE TABLE B (iNo INTEGER PRIMARY KEY, vName, vCode, iQty, fPrice, fAmount, dDate, bFlag, vMemo, iLevel);" \
    ".mode csv" ".import $dir/data.csv B"
}

sizes=$small
[ "$big" -gt 0 ] && sizes="$small $big"
for rows in $sizes; do
  echo "== Tabulo import and export, $rows rows" >&2
  mkdir -p "$work/s$rows"
  "$bin/tabulo_io" prepare "$rows" "$work/s$rows" >/dev/null 2>&1
  repeat_runs tabulo_round "$work/s$rows" "$rows"
  rm -rf "$work/s$rows"/*.xlsx "$work/s$rows"/*.db
  [ "$rows" = "$small" ] && cp "$work/s$small/data.csv" "$work/data.csv"
done

# ---- Tabulo import on MariaDB, beside the server's own LOAD DATA of the same rows
echo "== Tabulo import on MariaDB, $small rows" >&2
mkdir -p "$work/maria"
mkfifo "$work/hold"
"$bin/tabulo_io" serve "$work/maria" <"$work/hold" 2>"$work/maria.log" &
server=$!
exec 3>"$work/hold"
waited=0
while [ ! -s "$work/maria/mariadb.url" ] && [ $waited -lt 120 ] && kill -0 "$server" 2>/dev/null; do
  sleep 1
  waited=$((waited + 1))
done
if [ -s "$work/maria/mariadb.url" ]; then
  url=$(cat "$work/maria/mariadb.url")
  client() { mariadb --defaults-extra-file="$work/maria/client.cnf" "$@"; }
  "$bin/tabulo_io" prepare "$small" "$work/maria" "$url" >/dev/null 2>&1
  # The workbook the import reads is the SQLite export of the same generated rows.
  "$bin/tabulo_io" prepare "$small" "$work/s$small" >/dev/null 2>&1
  "$bin/tabulo_io" export "$work/s$small" >/dev/null 2>&1
  cp "$work/s$small/export.xlsx" "$work/maria/export.xlsx"
  # Each side through the same way to the server: its socket, and TCP on the loopback.
  socket_url=$(cat "$work/maria/mariadb-socket.url")
  port=${url##*:}
  port=${port%%/*}
  maria_round() {
    measure import_mariadb "$small" "$bin/tabulo_io" import "$work/maria" "$socket_url"
    client -e "TRUNCATE TABLE B_Csv"
    measure load_data "$small" timed mariadb --defaults-extra-file="$work/maria/client.cnf" \
      -e "LOAD DATA LOCAL INFILE '$work/maria/data.csv' INTO TABLE B_Csv FIELDS TERMINATED BY ','"
    measure import_mariadb_tcp "$small" "$bin/tabulo_io" import "$work/maria" "$url"
    client -e "TRUNCATE TABLE B_Csv"
    measure load_data_tcp "$small" timed mariadb --defaults-extra-file="$work/maria/client.cnf" \
      --protocol=TCP --host=127.0.0.1 --port="$port" \
      -e "LOAD DATA LOCAL INFILE '$work/maria/data.csv' INTO TABLE B_Csv FIELDS TERMINATED BY ','"
  }
  repeat_runs maria_round
  # The export by a user's own SQL on MariaDB beside the export of the same table (whose cursor reads in
  # pages), at both sizes: the peak at BIG rows shows whether the rows stream or arrive whole first.
  mkdir -p "$work/mexport"
  maria_export_round() {
    measure export_sql_maria "$1" "$bin/tabulo_io" export-sql "$work/mexport" "$url"
    measure export_mariadb "$1" "$bin/tabulo_io" export "$work/mexport" "$url"
  }
  for rows in $sizes; do
    echo "== Tabulo export on MariaDB, $rows rows" >&2
    "$bin/tabulo_io" prepare "$rows" "$work/mexport" "$url" >/dev/null 2>&1
    repeat_runs maria_export_round "$rows"
    rm -f "$work/mexport"/*
  done
else
  echo "  no MariaDB server: $(tail -1 "$work/maria.log")" >&2
fi

# ---- Excel reports: list and master/detail, beside libxlsxwriter writing the same rows
echo "== Excel reports" >&2
report_round() {
  measure list_report 10000 "$bin/report_fill" list 10000
  measure report_baseline 10000 "$bin/xlsxwriter_baseline" 10000 "$work/b.xlsx"
  measure list_report 40000 "$bin/report_fill" list 40000
  measure md_report 1000 "$bin/report_fill" md 1000
  measure md_report 4000 "$bin/report_fill" md 4000
}
repeat_runs report_round

# ---- The framework list form's first page
echo "== List form" >&2
for rows in $sizes; do
  "$bin/listopen" "$rows" "$work/list$rows.db" first-page >/dev/null 2>&1
  repeat_runs measure list_first_page "$rows" "$bin/listopen" "$rows" "$work/list$rows.db" first-page
  rm -f "$work/list$rows.db"
done

# ---- The table
# row JOB ROWS REF_JOB REF_ROWS REFERENCE_TEXT [memory]: one line; "memory" adds the ratio of the peaks.
row() {
  a=$(best "$1" "$2") b=$(best "$3" "$4")
  awk -v job="$1" -v rows="$2" -v a="$a" -v b="$b" -v ref="$5" -v mem="$6" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    if (a == "") { printf "%-18s %8s %8s %9s  %-34s %8s %7s\n", job, rows, "-", "-", ref, "-", "-"; exit }
    r = (b != "" && y[1] > 0) ? sprintf("%.2fx", x[1] / y[1]) : "-"
    if (mem != "" && b != "" && y[2] > 0) r = r sprintf("  mem %.2fx", x[2] / y[2])
    printf "%-18s %8s %8.2f %9.1f  %-34s %8s %7s\n", job, rows, x[1], x[2], ref, (b == "" ? "-" : sprintf("%.2f", y[1])), r
  }'
}
echo
echo "best of $repeat on $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
printf "%-18s %8s %8s %9s  %-34s %8s %7s\n" job rows seconds "peak MiB" reference "ref s" ratio
row import_sqlite $small sqlite_import $small "sqlite3 .import of the CSV"
row import_mariadb $small load_data $small "LOAD DATA LOCAL INFILE of the CSV"
row import_mariadb_tcp $small load_data_tcp $small "the same, both through TCP"
row export $small export_baseline $small "tabulo_export_baseline"
row export_sql_maria $small export_mariadb $small "export of the table on MariaDB"
row list_report 10000 report_baseline 10000 "xlsxwriter_baseline"
row list_report 40000 list_report 10000 "list report 10000"
row md_report 1000 md_report 1000 "itself"
row md_report 4000 md_report 1000 "master/detail report 1000"
if [ "$big" -gt 0 ]; then
  row import_sqlite $big import_sqlite $small "the same at $small" memory
  row export $big export $small "the same at $small" memory
  row export_sql_maria $big export_sql_maria $small "the same at $small" memory
  row list_first_page $small list_first_page $small "itself"
  row list_first_page $big list_first_page $small "the same at $small"
fi
