#!/usr/bin/env bash
# quarn-viz render on a deterministic bundle of 10,000 concepts, timed side
# by side with the floor: the Markdown step alone (md4c's parser and
# quarn-viz's HTML writer over the same bodies, bench/render/floor.cc).
# Then every shape of the pathological corpus (tests/pathological_corpus.h)
# as a one-concept bundle through render, lint and coverage, and the whole
# corpus as one bundle rendered lazily.
#
#   bench/render/run.sh <bin-dir> [concepts] [old-bin-dir]
#
# With an old-bin-dir (a build of an earlier quarn-viz), its render times
# are printed beside the new ones; a pathological shape gets 20 s there.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
count=${2:-10000}
old=${3:+$(cd "$3" && pwd)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bundle="$work/bundle"
mkdir -p "$bundle"/{tables,schemas,endpoints,types}

c++ -O2 -std=c++23 -I"$src" -I"$src/skills/quarn-viz" -I"$src/tests" "$src/bench/render/floor.cc" \
  "$src/skills/quarn-viz/markdown.cc" "$src/quarn/utf8.cc" -lmd4c -o "$work/floor"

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

# The same bodies, frontmatter removed, separated by NUL bytes.
find "$bundle" -name 'c*.md' | sort | xargs awk 'FNR == 1 { if (NR > 1) printf "%c", 0; fm = 0 } /^---$/ && fm < 2 { fm++; next } fm >= 2' > "$work/bodies.md"

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N); echo "$e - $s" | bc; }
best() {  # best of three runs
  local b="" t
  for _ in 1 2 3; do
    t=$(seconds "$@")
    if [[ -z "$b" ]] || (( $(echo "$t < $b" | bc) )); then b=$t; fi
  done
  echo "$b"
}
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

floor=$("$work/floor" render "$work/bodies.md" 2>/dev/null)
lazy=$(best "$bin/quarn-viz" render -bundle "$bundle" -out "$work/lazy.html")
single=$(best "$bin/quarn-viz" render -bundle "$bundle" -inline-all -out "$work/single.html")

printf 'render bench: %d concepts, %s MB of Markdown, %d cores\n' "$count" \
  "$(echo "scale=1; $(stat -c %s "$work/bodies.md") / 1048576" | bc)" "$(nproc)"
printf '  %-34s %6.2f s\n' "md4c + writer alone (floor)" "$floor"
printf '  %-34s %6.2f s  ratio %s\n' "quarn-viz render (lazy)" "$lazy" "$(ratio "$lazy" "$floor")"
printf '  %-34s %6.2f s  ratio %s\n' "quarn-viz render -inline-all" "$single" "$(ratio "$single" "$floor")"
if [[ -n "$old" ]]; then
  old_lazy=$(best "$old/quarn-viz" render -bundle "$bundle" -out "$work/old-lazy.html")
  old_single=$(best "$old/quarn-viz" render -bundle "$bundle" -inline-all -out "$work/old-single.html")
  printf '  %-34s %6.2f s  ratio %s\n' "old quarn-viz render (lazy)" "$old_lazy" "$(ratio "$old_lazy" "$floor")"
  printf '  %-34s %6.2f s  ratio %s\n' "old quarn-viz render -inline-all" "$old_single" "$(ratio "$old_single" "$floor")"
fi

# The pathological corpus: each shape alone, then all of them in one bundle.
corpus="$work/corpus"
mkdir -p "$corpus"
mapfile -t shapes < <("$work/floor" corpus "$corpus")
all="$work/all"
mkdir -p "$all"
for s in "${shapes[@]}"; do cp "$corpus/$s/$s.md" "$all/"; done

timed() {  # seconds of one run, or ">limit" when it had to be stopped
  local limit=$1 s e
  shift
  s=$(date +%s.%N)
  if timeout "$limit" "$@" >/dev/null 2>&1 || [[ $? -ne 124 ]]; then
    e=$(date +%s.%N)
    printf '%.2f' "$(echo "$e - $s" | bc)"
  else
    printf '>%d' "$limit"
  fi
}

printf '\npathological shapes, one-concept bundles (seconds)\n'
printf '  %-32s %6s %7s %7s %9s' "shape" "MB" "render" "lint" "coverage"
[[ -n "$old" ]] && printf ' %11s' "old render"
printf '\n'
for s in "${shapes[@]}"; do
  b="$corpus/$s"
  printf '  %-32s %6.2f %7s %7s %9s' "$s" "$(echo "scale=2; $(stat -c %s "$b/$s.md") / 1048576" | bc)" \
    "$(timed 60 "$bin/quarn-viz" render -bundle "$b" -out "$work/p.html")" \
    "$(timed 60 "$bin/quarn-lint" lint -bundle "$b")" \
    "$(timed 60 "$bin/quarn-viz" coverage -bundle "$b")"
  [[ -n "$old" ]] && printf ' %11s' "$(timed 20 "$old/quarn-viz" render -bundle "$b" -out "$work/p.html")"
  printf '\n'
done
printf '  %-32s %6.2f %7s (lazy, %d fragments)\n' "whole corpus" \
  "$(echo "scale=2; $(du -sb "$all" | cut -f1) / 1048576" | bc)" \
  "$(timed 120 "$bin/quarn-viz" render -bundle "$all" -threshold 1 -out "$work/all.html")" "${#shapes[@]}"
