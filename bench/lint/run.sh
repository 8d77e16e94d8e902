#!/usr/bin/env bash
# Times `quarn-lint lint -json` on a generated bundle of 100,000 concept
# documents, beside the time it takes just to read the same files (the
# floor) and beside markdownlint-cli2 over the same tree.
# Usage: bench/lint/run.sh <bin-dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
count=${QUARN_BENCH_CONCEPTS:-100000}
work=${QUARN_BENCH_DIR:-${TMPDIR:-/tmp}/quarn-bench-lint}
bundle=$work/bundle-$count

if [[ ! -x /usr/bin/time ]]; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq || true
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends time >/dev/null
fi
if [[ ! -x $here/node_modules/.bin/markdownlint-cli2 ]]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi

# The bundle is deterministic, so one made earlier is reused.
if [[ ! -f $bundle/.complete ]]; then
  echo "generating $count concept documents in $bundle"
  rm -rf "$bundle"
  mkdir -p "$bundle"
  awk -v root="$bundle" -v n="$count" -f "$here/gen_bundle.awk"
  touch "$bundle/.complete"
fi

# measure KEY LABEL CMD...: runs CMD under /usr/bin/time, prints one row
# and keeps the wall time under KEY.
declare -A wall
measure() {
  local key=$1 name=$2
  shift 2
  local log
  log=$(mktemp)
  /usr/bin/time -v "$@" >/dev/null 2>"$log" || true
  local secs kb
  secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$log")
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  rm -f "$log"
  wall[$key]=$secs
  printf '%-22s %10.2f s %10.1f MB\n' "$name" "$secs" "$(awk -v k="$kb" 'BEGIN {print k / 1024}')"
}

# Warm the page cache so that every contender reads from memory.
find "$bundle" -name '*.md' -print0 | xargs -0 cat >/dev/null

echo "bundle: $count concept documents, $(du -sh "$bundle" | cut -f1), $(nproc) cores"
printf '%-22s %12s %13s\n' "" "wall" "peak memory"
measure floor "floor (find|cat)" sh -c "find '$bundle' -name '*.md' -print0 | xargs -0 cat >/dev/null"
measure quarn "quarn-lint -json" "$bin/quarn-lint" lint -bundle "$bundle" -json -max-broken-links 1000000000
measure mdl "markdownlint-cli2" "$here/node_modules/.bin/markdownlint-cli2" "$bundle/**/*.md"

awk -v f="${wall[floor]}" -v q="${wall[quarn]}" -v m="${wall[mdl]}" 'BEGIN {
  if (f > 0) printf "quarn-lint / floor: %.1fx (target at most 3x)\n", q / f
  if (q > 0) printf "markdownlint-cli2 / quarn-lint: %.1fx (target at least 20x)\n", m / q
}'
