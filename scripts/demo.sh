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

# The example bundle rendered as one page, written beside the build.
page="$(cd "$bin/.." && pwd)/demo/catalog.html"
mkdir -p "$(dirname "$page")"
echo "== quarn-viz render examples/bundle"
"$bin/quarn-viz" render -bundle examples/bundle -out "$page"
echo "Page: $page"
