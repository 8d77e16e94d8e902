#!/usr/bin/env bash
# Times `quarn-csv produce -profile -sample 5` on a generated 2,000,000-row
# CSV file of about 150 MB beside DuckDB's SUMMARIZE and Miller's summary
# of the same file, in the same run, and prints wall time, peak memory and
# the ratios. A second file of the same size whose columns hold few
# distinct values checks the memory bound of the streaming profile.
# Then, each beside DuckDB: a 20,000,000-row file of the same shape
# (1.5 GB, written under /tmp), a file of 100,000 columns and 3 rows, one
# of 1,000,000 columns and 2 rows (quarn-csv under a 4 GiB address-space
# limit), and the parallel parse against the one-thread parse on two cores.
#
# Usage: bench/csv_profile/run.sh <bin-dir>
#   BENCH_WORK      where the 150 MB files go (default beside the build)
#   BENCH_BIG_WORK  where the 1.5 GB file goes (default /tmp/quarn-bench-csv-profile)
#   BENCH_SKIP_BIG  set to 1 to leave out the 1.5 GB file
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_WORK:-$(dirname "$bin")/bench-csv-profile}
mkdir -p "$work"

need_apt=()
command -v mlr >/dev/null || need_apt+=(miller)
[[ -x /usr/bin/time ]] || need_apt+=(time)
if ((${#need_apt[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq || true
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${need_apt[@]}" >/dev/null
fi
if [[ ! -d "$here/node_modules/@duckdb/node-api" || "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi

# The data files, made again only when the generator changed.
stamp=$(sha256sum "$here/gen.py" | cut -c1-16)
make_data() {  # name, extra generator arguments... (into $dir, default $work)
  local name=$1; shift
  local dir=${dir:-$work}
  if [[ ! -f "$dir/$name/data.csv" || "$(cat "$dir/$name/.gen" 2>/dev/null)" != "$stamp" ]]; then
    rm -rf "${dir:?}/$name"
    mkdir -p "$dir/$name"
    echo "generating $name data ..."
    python3 "$here/gen.py" "$dir/$name/data.csv" "$@"
    echo "$stamp" > "$dir/$name/.gen"
  fi
}
big_work=${BENCH_BIG_WORK:-/tmp/quarn-bench-csv-profile}
make_data wide 2000000
make_data few 2200000 --few
make_data cols100k 3 --columns 100000
make_data cols1m 2 --columns 1000000
if [[ "${BENCH_SKIP_BIG:-0}" != 1 ]]; then
  mkdir -p "$big_work"
  dir=$big_work make_data rows20m 20000000
fi

# measure <label> <command...>: sets wall (seconds) and peak (KiB).
measure() {
  local label=$1; shift
  local report="$work/time-$label.txt"
  /usr/bin/time -f '%e %M' -o "$report" "$@" >"$work/out-$label.txt" 2>"$work/err-$label.txt" || {
    echo "$label failed:"; cat "$work/err-$label.txt"; exit 1; }
  read -r wall peak < <(tail -n 1 "$report")
}
# try_measure <label> <command...>: as measure, but a failure (or a
# timeout) is reported in status instead of ending the benchmark.
try_measure() {
  local label=$1; shift
  local report="$work/time-$label.txt"
  status=0
  /usr/bin/time -f '%e %M' -o "$report" "$@" >"$work/out-$label.txt" 2>"$work/err-$label.txt" || status=$?
  read -r wall peak < <(grep -E '^[0-9.]+ [0-9]+$' "$report" | tail -n 1 || echo "- 0")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

file="$work/wide/data.csv"
size_kib=$(( $(stat -c %s "$file") / 1024 ))
echo "file: $file, $(mib "$size_kib") MiB, $(($(wc -l <"$file") - 1)) rows; $(nproc) cores"

rm -rf "$work/bundle"
measure quarn "$bin/quarn-csv" produce -dir "$work/wide" -out "$work/bundle" -profile -sample 5
q_wall=$wall q_peak=$peak
measure duckdb node "$here/duckdb_summarize.mjs" "$file"
d_wall=$wall d_peak=$peak
measure miller mlr --icsv --opprint summary "$file"
m_wall=$wall m_peak=$peak

printf '%-10s %10s %12s\n' tool "wall (s)" "peak (MiB)"
printf '%-10s %10s %12s\n' quarn-csv "$q_wall" "$(mib "$q_peak")"
printf '%-10s %10s %12s\n' duckdb "$d_wall" "$(mib "$d_peak")"
printf '%-10s %10s %12s\n' miller "$m_wall" "$(mib "$m_peak")"
echo "wall:   duckdb / quarn-csv = $(ratio "$d_wall" "$q_wall"), miller / quarn-csv = $(ratio "$m_wall" "$q_wall")"
echo "memory: quarn-csv / file = $(ratio "$q_peak" "$size_kib"), duckdb / quarn-csv = $(ratio "$d_peak" "$q_peak")"

few="$work/few/data.csv"
rm -rf "$work/bundle-few"
measure few "$bin/quarn-csv" produce -dir "$work/few" -out "$work/bundle-few" -profile -sample 5
echo "few distinct values: $(mib $(( $(stat -c %s "$few") / 1024 ))) MiB file, quarn-csv $wall s, peak $(mib "$peak") MiB"

verdict() { if awk "BEGIN { exit !($2) }"; then echo "met:    $1"; else echo "missed: $1"; fi; }
verdict "wall time at most DuckDB's" "$q_wall <= $d_wall"
verdict "at least 10 times faster than Miller" "$m_wall >= 10 * $q_wall"
verdict "peak memory below the file size" "$q_peak < $size_kib"
verdict "few distinct values: peak memory under 64 MiB" "$peak < 65536"

# The 20,000,000-row file: the same shape, ten times longer.
if [[ "${BENCH_SKIP_BIG:-0}" != 1 ]]; then
  big="$big_work/rows20m/data.csv"
  big_kib=$(( $(stat -c %s "$big") / 1024 ))
  echo
  echo "file: $big, $(mib "$big_kib") MiB, 20000000 rows"
  rm -rf "$big_work/bundle"
  measure quarn20m "$bin/quarn-csv" produce -dir "$big_work/rows20m" -out "$big_work/bundle" -profile -sample 5
  q20_wall=$wall q20_peak=$peak
  measure duckdb20m node "$here/duckdb_summarize.mjs" "$big"
  d20_wall=$wall d20_peak=$peak
  printf '%-10s %10s %12s\n' tool "wall (s)" "peak (MiB)"
  printf '%-10s %10s %12s\n' quarn-csv "$q20_wall" "$(mib "$q20_peak")"
  printf '%-10s %10s %12s\n' duckdb "$d20_wall" "$(mib "$d20_peak")"
  echo "wall:   duckdb / quarn-csv = $(ratio "$d20_wall" "$q20_wall"); memory: quarn-csv / file = $(ratio "$q20_peak" "$big_kib")"
  rm -rf "$big_work/bundle"
fi

# Wide files: memory must follow the cells, not the column count.
echo
for name in cols100k cols1m; do
  f="$work/$name/data.csv"
  echo "file: $f, $(mib $(( $(stat -c %s "$f") / 1024 ))) MiB, $(head -n 1 "$f" | tr ',' '\n' | wc -l) columns"
  rm -rf "$work/bundle-$name"
  if [[ $name == cols1m ]]; then
    try_measure "quarn-$name" bash -c 'ulimit -v 4194304 && exec "$@"' _ "$bin/quarn-csv" produce \
      -dir "$work/$name" -out "$work/bundle-$name" -profile -sample 5
  else
    try_measure "quarn-$name" "$bin/quarn-csv" produce -dir "$work/$name" -out "$work/bundle-$name" -profile -sample 5
  fi
  eval "q_${name}_wall=$wall q_${name}_peak=$peak q_${name}_status=$status"
  try_measure "duckdb-$name" timeout 180 node "$here/duckdb_summarize.mjs" "$f"
  eval "d_${name}_wall=$wall d_${name}_peak=$peak d_${name}_status=$status"
  printf '%-10s %10s %12s %8s\n' tool "wall (s)" "peak (MiB)" status
  printf '%-10s %10s %12s %8s\n' quarn-csv "$(eval echo \$q_${name}_wall)" "$(mib "$(eval echo \$q_${name}_peak)")" "$(eval echo \$q_${name}_status)"
  printf '%-10s %10s %12s %8s\n' duckdb "$(eval echo \$d_${name}_wall)" "$(mib "$(eval echo \$d_${name}_peak)")" "$(eval echo \$d_${name}_status)"
  rm -rf "$work/bundle-$name"
done
echo "(quarn-csv on 1,000,000 columns runs under ulimit -v 4194304; DuckDB without a limit, 180 s at most (status 124: timed out))"

# Two cores: the parallel parse against the one-thread parse of the same
# file (quarn-csv parses on as many threads as it has cores).
echo
rm -rf "$work/bundle-2"
measure quarn-2cores taskset -c 0,1 "$bin/quarn-csv" produce -dir "$work/wide" -out "$work/bundle-2" -profile -sample 5
p2_wall=$wall
rm -rf "$work/bundle-2"
measure quarn-1thread taskset -c 0 "$bin/quarn-csv" produce -dir "$work/wide" -out "$work/bundle-2" -profile -sample 5
s1_wall=$wall
measure duckdb-2cores taskset -c 0,1 node "$here/duckdb_summarize.mjs" "$file"
d2_wall=$wall
echo "two cores (taskset -c 0,1): quarn-csv parallel $p2_wall s, one thread (taskset -c 0) $s1_wall s, duckdb $d2_wall s"

echo
verdict "2M rows: wall time at most half of DuckDB's" "2 * $q_wall <= $d_wall"
if [[ "${BENCH_SKIP_BIG:-0}" != 1 ]]; then
  verdict "20M rows: wall time at most half of DuckDB's" "2 * $q20_wall <= $d20_wall"
  verdict "20M rows: peak memory at most the file size" "$q20_peak <= $big_kib"
fi
verdict "100,000 columns: peak memory under 160 MiB" "$q_cols100k_status == 0 && $q_cols100k_peak < 163840"
verdict "1,000,000 columns: status 0 under a 4 GiB address-space limit" "$q_cols1m_status == 0"
verdict "two cores: the parallel parse not slower than one thread" "$p2_wall <= $s1_wall"
