#!/usr/bin/env bash
# Viewer figures in headless Chromium for random-link bundles of 2,000,
# 10,000 and 50,000 concepts (ER mode on 2,000): finding a concept by search,
# the reader filled after selecting it, the worst search keystroke during the
# first 15 s, the graph settled and the share of overlapping nodes.
# Usage: bench/viewer/run.sh [BIN-DIR] [SIZES...]
# To compare builds, run bench.js with several NAME=QUARN-VIZ before "--".
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
shift || true
cd "$(dirname "$0")/../.."
node bench/viewer/bench.js "quarn-viz=$bin/quarn-viz" -- "${@:-2000 10000 50000}"
