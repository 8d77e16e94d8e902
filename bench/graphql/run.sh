#!/usr/bin/env bash
# Benchmark: a whole `quarn-graphql produce` run on GitHub's public schema
# next to graphql-js parsing and validating the same file. Usage:
#   bench/graphql/run.sh <bin-dir>
# The bundles go to a fresh directory under $TMPDIR (default /tmp); a new
# bundle costs one file write per concept and one rewrite of log.md per
# entry, so the file system there shows in the first figure.
set -euo pipefail
bin=$(cd "${1:?usage: run.sh <bin-dir>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
modules="$here/../../tests/graphql/node_modules"
schema="$modules/gh-valid/schema.graphql"
runs=10

if [[ ! -f "$schema" || ! -d "$modules/graphql" ]]; then
  echo "graphql bench: tests/graphql/node_modules is missing; run scripts/deps.sh first" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$schema" "$work/schema.graphql"

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }

# Best of the runs, each into a fresh bundle (every concept written).
best_fresh=""
best_again=""
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/out"
  t0=$(now_ms)
  "$bin/quarn-graphql" produce -schema "$work/schema.graphql" -out "$work/out" >/dev/null
  t1=$(now_ms)
  "$bin/quarn-graphql" produce -schema "$work/schema.graphql" -out "$work/out" >/dev/null
  t2=$(now_ms)
  fresh=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
  again=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.1f", b - a }')
  best_fresh=$(awk -v a="$fresh" -v b="${best_fresh:-$fresh}" 'BEGIN { print (a < b ? a : b) }')
  best_again=$(awk -v a="$again" -v b="${best_again:-$again}" 'BEGIN { print (a < b ? a : b) }')
done
concepts=$(find "$work/out" -name '*.md' ! -name index.md ! -name log.md | wc -l)

reference=$(cd "$here" && NODE_PATH="$modules" node reference_time.js "$work/schema.graphql" "$runs")

echo "graphql: GitHub schema, $(wc -c <"$schema") bytes, $concepts concepts, best of $runs runs"
echo "  quarn-graphql produce, new bundle:        ${best_fresh} ms"
echo "  quarn-graphql produce, unchanged bundle:  ${best_again} ms"
echo "  graphql-js buildSchema + validateSchema:  ${reference} ms"
awk -v a="$best_fresh" -v b="$best_again" -v r="$reference" \
  'BEGIN { printf "  ratio produce / graphql-js: %.2f (new bundle), %.2f (unchanged)\n", a / r, b / r }'
