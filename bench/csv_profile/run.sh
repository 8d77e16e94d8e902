#!/usr/bin/env bash
# Times `quarn-csv produce -profile -sample 5` on a generated 2,000,000-row
# CSV file of about 150 MB beside DuckDB's SUMMARIZE and Miller's summary
# of the same file, in the same run, and prints wall time, peak memory and
# the ratios. A second file of the same size whose columns hold few
# distinct values checks the memory bound of the streaming profile.
#
# Usage: bench/csv_profile/run.sh <bin-dir>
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
make_data() {  # name, extra generator arguments...
  local name=$1; shift
  if [[ ! -f "$work/$name/data.csv" || "$(cat "$work/$name/.gen" 2>/dev/null)" != "$stamp" ]]; then
    rm -rf "${work:?}/$name"
    mkdir -p "$work/$name"
    echo "generating $name data ..."
    python3 "$here/gen.py" "$work/$name/data.csv" "$@"
    echo "$stamp" > "$work/$name/.gen"
  fi
}
make_data wide 2000000
make_data few 2200000 --few

# measure <label> <command...>: sets wall (seconds) and peak (KiB).
measure() {
  local label=$1; shift
  local report="$work/time-$label.txt"
  /usr/bin/time -f '%e %M' -o "$report" "$@" >"$work/out-$label.txt" 2>"$work/err-$label.txt" || {
    echo "$label failed:"; cat "$work/err-$label.txt"; exit 1; }
  read -r wall peak < <(tail -n 1 "$report")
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
