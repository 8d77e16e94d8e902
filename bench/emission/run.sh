#!/usr/bin/env bash
# Benchmark of the producers' emission step at the size of real sources:
#   1. quarn-graphql produce on generated chain schemas of 5,000 and 50,000
#      concepts, first run and rerun, as time per concept and the ratio of
#      the two sizes (a linear run keeps it near 1);
#   2. first runs on GitHub's REST description beside widdershins and
#      swagger-parser's dereference, and on GitHub's GraphQL schema beside
#      graphql-js buildSchema + validateSchema (bench/graphql's timer).
# Every timed first run writes into a new, empty directory under $TMPDIR.
# Usage: bench/emission/run.sh <bin-dir>
set -euo pipefail

bin=$(cd "${1:?usage: bench/emission/run.sh <bin-dir>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

if [[ ! -d "$here/node_modules" || "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
modules=$here/node_modules
rest_spec=$modules/@octokit/openapi/generated/api.github.com.json
gql_schema=$modules/@octokit/graphql-schema/schema.graphql

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh=0  # numbers the output directories, each used by one first run

# A schema of n concepts: n/2 object types, each pointing at the next, and
# n - n/2 query fields, one per type.
chain_schema() {
  awk -v n="$1" 'BEGIN {
    t = int(n / 2)
    for (i = 0; i < t; i++) {
      next_type = (i + 1 < t) ? "T" (i + 1) : "String"
      printf "type T%d {\n  id: ID!\n  name: String\n  next: %s\n}\n\n", i, next_type
    }
    printf "type Query {\n"
    for (i = 0; i < n - t; i++) printf "  t%d(id: ID!): T%d\n", i, i % t
    printf "}\n"
  }'
}

# time_ns command...: wall time of one run in nanoseconds; output dropped.
time_ns() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$work/err" || { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  echo $((end - start))
}

# first_and_rerun runs first_var rerun_var command...: the best of runs
# first runs, each into a new empty directory, and of the reruns that
# follow each. @OUT@ in the command stands for the directory. The bundles
# are not removed between runs: a file system that has just freed many inodes
# takes longer to hand out new ones, which a user's first run does not see.
# So all bundles stay until the end: about 200,000 small files in $TMPDIR.
first_and_rerun() {
  local runs=$1 first_var=$2 rerun_var=$3 best_first="" best_rerun="" out t i
  shift 3
  local -a cmd
  for ((i = 0; i < runs; i++)); do
    fresh=$((fresh + 1))
    out=$work/out-$fresh
    [[ ! -e $out ]] || { echo "$out is not new" >&2; exit 1; }
    cmd=("${@//@OUT@/$out}")
    t=$(time_ns "${cmd[@]}")
    if [[ -z $best_first ]] || ((t < best_first)); then best_first=$t; fi
    t=$(time_ns "${cmd[@]}")
    if [[ -z $best_rerun ]] || ((t < best_rerun)); then best_rerun=$t; fi
    last_out=$out
  done
  printf -v "$first_var" '%s' "$best_first"
  printf -v "$rerun_var" '%s' "$best_rerun"
}

concepts_in() { find "$1" -name '*.md' ! -name index.md ! -name log.md | wc -l; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e6 }'; }
per_concept_us() { awk -v ns="$1" -v n="$2" 'BEGIN { printf "%.1f", ns / n / 1e3 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "emission: quarn-graphql produce on generated chain schemas (nproc $(nproc))"
declare -A first rerun count
for n in 5000 50000; do
  chain_schema "$n" >"$work/chain-$n.graphql"
  runs=5
  ((n >= 50000)) && runs=3
  first_and_rerun "$runs" f r "$bin/quarn-graphql" produce -schema "$work/chain-$n.graphql" -out @OUT@
  count[$n]=$(concepts_in "$last_out")
  [[ ${count[$n]} -eq $n ]] || { echo "expected $n concepts, found ${count[$n]}" >&2; exit 1; }
  if [[ $(grep -c '^\* \*\*Creation\*\*' "$last_out/log.md") -ne $n ]]; then
    echo "log.md of the first run does not hold $n entries" >&2
    exit 1
  fi
  first[$n]=$f
  rerun[$n]=$r
  printf '  %6d concepts: first run %9s ms (%6s us/concept), rerun %9s ms (%6s us/concept)\n' \
    "$n" "$(ms "$f")" "$(per_concept_us "$f" "$n")" "$(ms "$r")" "$(per_concept_us "$r" "$n")"
done
printf '  time per concept, 50000 / 5000: first run %s, rerun %s (target: first run at most 1.5)\n' \
  "$(ratio "$((first[50000] / 50000))" "$((first[5000] / 5000))")" \
  "$(ratio "$((rerun[50000] / 50000))" "$((rerun[5000] / 5000))")"

echo "emission: first runs on GitHub's descriptions beside their peers"
first_and_rerun 5 rest_first rest_rerun "$bin/quarn-openapi" produce -spec "$rest_spec" -out @OUT@
rest_concepts=$(concepts_in "$last_out")
best=""
for ((i = 0; i < 3; i++)); do
  t=$(time_ns node -e "
    require(process.argv[2]).dereference(process.argv[1])
      .then(() => process.exit(0), (e) => { console.error(e.message); process.exit(1); });
  " "$rest_spec" "$modules/@apidevtools/swagger-parser")
  if [[ -z $best ]] || ((t < best)); then best=$t; fi
done
dereference=$best
widdershins=$(time_ns node "$modules/widdershins/widdershins.js" "$rest_spec" -o "$work/widdershins.md")

first_and_rerun 10 gql_first gql_rerun "$bin/quarn-graphql" produce -schema "$gql_schema" -out @OUT@
gql_concepts=$(concepts_in "$last_out")
read -r graphql_js_first graphql_js < <(NODE_PATH="$modules" node "$root/bench/graphql/reference_time.js" "$gql_schema" 10 first)

row() { printf '  %-58s %10s ms  %s\n' "$@"; }
row "REST: quarn-openapi produce, new bundle ($rest_concepts concepts)" "$(ms "$rest_first")" ""
row "REST: quarn-openapi produce, rerun" "$(ms "$rest_rerun")" ""
row "REST: widdershins (OpenAPI to Markdown)" "$(ms "$widdershins")" \
  "$(ratio "$widdershins" "$rest_first")x the first run (target: at least 10)"
row "REST: swagger-parser dereference (load, resolve)" "$(ms "$dereference")" \
  "$(ratio "$dereference" "$rest_first")x the first run (target: above 1)"
row "GraphQL: quarn-graphql produce, new bundle ($gql_concepts concepts)" "$(ms "$gql_first")" ""
row "GraphQL: quarn-graphql produce, rerun" "$(ms "$gql_rerun")" ""
row "GraphQL: graphql-js buildSchema + validateSchema, best of 10" "$graphql_js" \
  "$(awk -v a="$graphql_js" -v b="$gql_first" 'BEGIN { printf "%.2f", a * 1e6 / b }')x the first run (target: above 1)"
row "GraphQL: graphql-js, its first call in the process" "$graphql_js_first" \
  "$(awk -v a="$graphql_js_first" -v b="$gql_first" 'BEGIN { printf "%.2f", a * 1e6 / b }')x the first run"
