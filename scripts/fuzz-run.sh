#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a number of seconds each, a few
# at a time, starting from the committed seed corpus and fault reproducers.
# Inputs that reach new coverage go to <build>/fuzz-work/<target>/corpus,
# crash artifacts and logs beside them. Prints one line per target with its
# executions and coverage, and fails when any target found a fault.
#
#   scripts/fuzz-run.sh <fuzz build dir> <seconds per target> [targets at once] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?fuzz build directory}
seconds=${2:?seconds per target}
parallel=${3:-1}
shift 3 || shift $#
bin="$build/fuzz-bin"
work="${FUZZ_WORK:-$build/fuzz-work}"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$bin"/*; do [[ -x "$f" ]] && targets+=("$(basename "$f")"); done
fi
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets in $bin (run make fuzz)" >&2
  exit 1
fi

run_one() {
  local t=$1 dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  touch "$dir/started"
  local seeds=(fuzz/corpus/"$t")
  [[ -d fuzz/regressions/$t ]] && seeds+=(fuzz/regressions/"$t")
  local dict=()
  [[ -f fuzz/$t.dict ]] && dict=(-dict="fuzz/$t.dict")
  "$bin/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    "$dir/corpus" "${seeds[@]}" >"$dir/log" 2>&1
}

pids=()
names=()
status=0
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  run_one "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
done

printf '%-16s %12s %8s %8s %8s  %s\n' target executions cov ft corpus result
for t in "${targets[@]}"; do
  log="$work/$t/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | grep 'cov:' | tail -1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
  result=ok
  # Only what this run found; artifacts of earlier runs stay where they are.
  found=$(find "$work/$t/artifacts" -type f -newer "$work/$t/started" -printf '%f ')
  if [[ -n "$found" ]]; then
    result="FOUND: $found"
    status=1
  fi
  printf '%-16s %12s %8s %8s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
exit $status
