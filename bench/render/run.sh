#!/usr/bin/env bash
# quarn-viz render on a deterministic bundle of 10,000 concepts, timed side
# by side with the cmark-gfm command rendering the same bodies (the floor:
# the Markdown work alone). Prints both times and their ratio.
#
#   bench/render/run.sh <bin-dir> [concepts]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
count=${2:-10000}
command -v cmark-gfm >/dev/null || { echo "cmark-gfm command missing (scripts/deps.sh installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bundle="$work/bundle"
mkdir -p "$bundle"/{tables,schemas,endpoints,types}

# Concepts spread over four folders; each body has a Columns table, a Data
# Profile, prose with inline markup, a list and Relationships links.
awk -v n="$count" -v root="$bundle" '
BEGIN {
  split("tables schemas endpoints types", dirs, " ");
  split("integer string number boolean date", types, " ");
  printf "---\nquarn_version: \"1\"\n---\n# Benchmark catalog\n" > (root "/index.md"); close(root "/index.md");
  for (i = 0; i < n; i++) {
    d = dirs[i % 4 + 1]; id = sprintf("c%05d", i);
    f = root "/" d "/" id ".md";
    printf "---\ntype: %s\ntitle: Concept %d\ndescription: %s\ntags:\n    - bench\n    - group%d\ntimestamp: \"2026-01-01T00:00:00Z\"\n---\n",
      substr(d, 1, length(d) - 1), i, (i % 3 ? "Records of kind " i " with their history and owners." : "CSV file " id ".csv"), i % 17 > f;
    printf "# Concept %d\n\nThe **concept %d** keeps one row per event of the *%s* process; see the\n", i, i, d > f;
    printf "notes below and the `owner_id` column. Rows older than ~~two~~ three years are archived.\n\n" > f;
    printf "# Columns\n\n| Name | Type | Primary Key | Nullable |\n|---|---|---|---|\n" > f;
    for (c = 0; c < 8; c++) printf "| col_%d | %s | %s | %s |\n", c, types[(i + c) % 5 + 1], (c ? "no" : "yes"), (c % 3 ? "no" : "yes") > f;
    printf "\n## Data Profile\n\n| Column | Non-Null | Null | Distinct | Min | Max | Semantic |\n|---|---|---|---|---|---|---|\n" > f;
    for (c = 0; c < 8; c++) printf "| col_%d | %d | %d | %d | %d | %d | %s |\n", c, 1000 - c, c, 100 + c, c, 1000 + i, (c == 2 ? "email" : "") > f;
    printf "\n## Notes\n\n- [x] reviewed by the data team\n- [ ] add sample rows\n- owner: https://example.com/owners/%d\n\n", i % 50 > f;
    printf "# Relationships\n\n- FK on col_1 [c%05d](/%s/c%05d.md)\n- references [c%05d](../%s/c%05d.md)\n",
      (i + 1) % n, dirs[(i + 1) % 4 + 1], (i + 1) % n, (i + 7) % n, dirs[(i + 7) % 4 + 1], (i + 7) % n > f;
    printf "\n## See Also\n\n- [neighbour](c%05d.md#columns)\n", (i + 4) % n > f;
    close(f);
  }
}'

# The same bodies, frontmatter removed, one after the other.
find "$bundle" -name 'c*.md' | sort | xargs awk 'FNR == 1 { fm = 0 } /^---$/ && fm < 2 { fm++; next } fm >= 2' > "$work/bodies.md"

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }
best() {  # best of three runs
  local b="" t
  for _ in 1 2 3; do
    t=$(seconds "$@")
    if [[ -z "$b" ]] || (( $(echo "$t < $b" | bc) )); then b=$t; fi
  done
  echo "$b"
}

floor=$(best cmark-gfm -e table -e strikethrough -e autolink -e tasklist "$work/bodies.md")
lazy=$(best "$bin/quarn-viz" render -bundle "$bundle" -out "$work/lazy.html")
single=$(best "$bin/quarn-viz" render -bundle "$bundle" -inline-all -out "$work/single.html")

printf 'render bench: %d concepts, %s MB of Markdown\n' "$count" "$(echo "scale=1; $(stat -c %s "$work/bodies.md") / 1048576" | bc)"
printf '  %-32s %6.2f s\n' "cmark-gfm (floor)" "$floor"
printf '  %-32s %6.2f s  ratio %.2f\n' "quarn-viz render (lazy)" "$lazy" "$(echo "$lazy / $floor" | bc -l)"
printf '  %-32s %6.2f s  ratio %.2f\n' "quarn-viz render -inline-all" "$single" "$(echo "$single / $floor" | bc -l)"
