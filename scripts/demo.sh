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
