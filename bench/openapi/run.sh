#!/usr/bin/env bash
# Times quarn-openapi produce on GitHub's REST API description (about 13 MB
# of JSON) beside the tools a user would otherwise reach for: widdershins,
# which turns an OpenAPI description into Markdown, and swagger-parser's
# dereference, which only loads and resolves it. Prints each time (best of
# a few runs, whole process, start-up included) and the ratios.
set -euo pipefail

bin=${1:?usage: bench/openapi/run.sh <bin-dir>}
bin=$(cd "$bin" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
spec=$root/tests/openapi/node_modules/@octokit/openapi/generated/api.github.com.json

install() {  # npm ci in a directory with a lock file, when not done yet
  if [[ ! -d "$1/node_modules" || "$1/package-lock.json" -nt "$1/node_modules/.package-lock.json" ]]; then
    (cd "$1" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}
install "$root/tests/openapi"
install "$here"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# best_of N command...: the shortest wall time of N runs, in seconds. With
# FRESH=1 the output bundle $work/out is removed before every run.
best_of() {
  local n=$1 best="" start end
  shift
  for ((i = 0; i < n; i++)); do
    [[ ${FRESH:-0} == 1 ]] && rm -rf "$work/out"
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$work/err" || { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
    end=$(date +%s%N)
    if [[ -z "$best" ]] || ((end - start < best)); then best=$((end - start)); fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

echo "quarn-openapi produce vs peers on $(basename "$spec") ($(du -h "$spec" | cut -f1))"
quarn=$(FRESH=1 best_of 5 "$bin/quarn-openapi" produce -spec "$spec" -out "$work/out")
concepts=$(find "$work/out" -name '*.md' ! -name index.md ! -name log.md | wc -l)
rerun=$(best_of 3 "$bin/quarn-openapi" produce -spec "$spec" -out "$work/out")
mkdir -p "$work/empty"
load=$(best_of 3 "$bin/quarn-openapi" ingest -spec "$spec" -bundle "$work/empty")
parser=$(best_of 3 node -e "
  require(process.argv[2]).dereference(process.argv[1])
    .then(() => process.exit(0), (e) => { console.error(e.message); process.exit(1); });
" "$spec" "$here/node_modules/@apidevtools/swagger-parser")
widdershins=$(best_of 1 node "$here/node_modules/widdershins/widdershins.js" "$spec" -o "$work/widdershins.md")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
row() { printf '  %-52s %8ss  %s\n' "$@"; }
row "quarn-openapi produce, new bundle" "$quarn" "($concepts concept files)"
row "quarn-openapi produce, unchanged bundle" "$rerun" ""
row "quarn-openapi ingest, empty bundle (load, extract)" "$load" ""
row "widdershins (OpenAPI to Markdown)" "$widdershins" \
  "$(ratio "$widdershins" "$quarn")x produce new, $(ratio "$widdershins" "$rerun")x produce unchanged"
row "swagger-parser dereference (load, resolve)" "$parser" \
  "$(ratio "$parser" "$load")x quarn-openapi's load, $(ratio "$parser" "$quarn")x produce new"
