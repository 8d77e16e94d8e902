#!/usr/bin/env bash
# Viewer figures in headless Chromium for bundles of 200, 2,000 and 10,000
# concepts: start-up until the navigator lists them and a selection fills the
# reader, the first layout, and one search keystroke.
# Usage: bench/viewer/run.sh [BIN-DIR] [SIZES...]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
shift || true
cd "$(dirname "$0")/../.."
node bench/viewer/bench.js "$bin/quarn-viz" "${@:-200 2000 10000}"
