#!/usr/bin/env bash
# The main job on the bundled examples: every program's version and
# self-description.
set -euo pipefail
bin=${1:-build/bin}
cd "$(dirname "$0")/.."
for tool in csv mongodb openapi graphql lint viz; do
  echo "== quarn-$tool $("$bin/quarn-$tool" version)"
  "$bin/quarn-$tool" schema
done

# A bundle of the example shop's CSV files, with profiles and samples.
demo_out=${DEMO_OUT:-$(dirname "$bin")/demo}
echo "== quarn-csv produce examples/csv/shop -> $demo_out/csv-shop"
"$bin/quarn-csv" produce -dir examples/csv/shop -out "$demo_out/csv-shop" -profile -sample 5

# The linter's report on that bundle (coverage gates off, so the demo passes).
echo "== quarn-lint lint -bundle $demo_out/csv-shop"
"$bin/quarn-lint" lint -bundle "$demo_out/csv-shop"

# The example bundle rendered as one page, written beside the build.
mkdir -p "$demo_out"
page="$(cd "$demo_out" && pwd)/catalog.html"
echo "== quarn-viz render examples/bundle"
"$bin/quarn-viz" render -bundle examples/bundle -out "$page"
echo "Page: $page"
