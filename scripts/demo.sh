#!/usr/bin/env bash
# The main job on the bundled examples: produce bundles from the example
# sources, lint one, and render them into one page.
set -euo pipefail
bin=${1:-build/bin}
cd "$(dirname "$0")/.."
demo_out=${DEMO_OUT:-$(dirname "$bin")/demo}
mkdir -p "$demo_out"
demo_out=$(cd "$demo_out" && pwd)

for tool in csv mongodb openapi graphql lint viz; do
  echo "quarn-$tool $("$bin/quarn-$tool" version)"
done

step() { echo; echo "== $*"; }

step quarn-csv produce -dir examples/csv/shop -out "$demo_out/csv-shop" -profile -sample 5
"$bin/quarn-csv" produce -dir examples/csv/shop -out "$demo_out/csv-shop" -profile -sample 5

step quarn-graphql produce -schema examples/graphql/schema.graphql -out "$demo_out/graphql-library"
"$bin/quarn-graphql" produce -schema examples/graphql/schema.graphql -out "$demo_out/graphql-library"

bundles=("$demo_out/graphql-library")
if [[ -d examples/openapi ]]; then
  spec=$(ls examples/openapi/*.{yaml,yml,json} 2>/dev/null | head -n 1 || true)
  step quarn-openapi produce -spec "$spec" -out "$demo_out/openapi-api"
  "$bin/quarn-openapi" produce -spec "$spec" -out "$demo_out/openapi-api"
  bundles+=("$demo_out/openapi-api")
fi

# The linter's report (no gates set, so the demo passes).
step quarn-lint lint -bundle "$demo_out/csv-shop"
"$bin/quarn-lint" lint -bundle "$demo_out/csv-shop"

step quarn-viz coverage -bundle "$demo_out/graphql-library"
"$bin/quarn-viz" coverage -bundle "$demo_out/graphql-library"

# One page: the CSV bundle federated with the others.
page="$demo_out/catalog.html"
others=$(IFS=,; echo "${bundles[*]}")
step quarn-viz render -bundle "$demo_out/csv-shop" -bundles "$others" -out "$page"
"$bin/quarn-viz" render -bundle "$demo_out/csv-shop" -bundles "$others" -out "$page" -title "QUARN demo"
echo
echo "Page: $page"
