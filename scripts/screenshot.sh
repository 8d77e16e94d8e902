#!/usr/bin/env bash
# Renders the demo bundle (examples/bundle, the page of make demo) and
# photographs the viewer in headless Chromium as docs/screenshot.png.
set -euo pipefail
bin=${1:-build/bin}
cd "$(dirname "$0")/.."
bin=$(cd "$bin" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/quarn-viz" render -bundle examples/bundle -out "$work/catalog.html" -offline
mkdir -p docs
node tests/browser/screenshot.js "$work/catalog.html" docs/screenshot.png tables/orders
echo "Wrote docs/screenshot.png"
