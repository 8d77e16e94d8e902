#!/usr/bin/env bash
# Renders the demo bundle (the example shop's CSV files) into a viewer page
# and photographs it in headless Chromium as docs/screenshot.png.
set -euo pipefail
bin=${1:-build/bin}
cd "$(dirname "$0")/.."
bin=$(cd "$bin" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/quarn-csv" produce -dir examples/csv/shop -out "$work/csv-shop" -profile -sample 5 >/dev/null
"$bin/quarn-viz" render -bundle "$work/csv-shop" -out "$work/csv-shop/index.html" -offline
mkdir -p docs
node tests/browser/screenshot.js "$work/csv-shop/index.html" docs/screenshot.png
echo "Wrote docs/screenshot.png"
