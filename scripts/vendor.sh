#!/usr/bin/env bash
# Fetches the graph libraries of the viewer at their pinned versions from the
# npm registry (npm pack) and copies the one browser file of each into
# skills/quarn-viz/assets/vendor/, with the licence notices in LICENSES.md.
# Rerunnable: the result depends only on the pinned versions.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=skills/quarn-viz/assets/vendor

# package@version, file inside the package, file name in the vendor folder.
# The order is the load order of the page.
libs=(
  "cytoscape@3.30.2 dist/cytoscape.min.js cytoscape.min.js"
  "layout-base@2.0.1 layout-base.js layout-base.js"
  "cose-base@2.2.0 cose-base.js cose-base.js"
  "cytoscape-fcose@2.2.0 cytoscape-fcose.js cytoscape-fcose.js"
  "webcola@3.4.0 WebCola/cola.min.js cola.min.js"
  "cytoscape-cola@2.5.1 cytoscape-cola.js cytoscape-cola.js"
  "dagre@0.8.5 dist/dagre.min.js dagre.min.js"
  "cytoscape-dagre@2.5.0 cytoscape-dagre.js cytoscape-dagre.js"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dest"
rm -f "$dest"/*.js "$dest"/LICENSES.md

licenses="$work/LICENSES.md"
{
  echo "# Third-party licences"
  echo
  echo "The viewer page loads these libraries, from the CDN or inlined from the"
  echo "copies in this folder. Each copy is the unmodified file of the npm package."
} >"$licenses"

for entry in "${libs[@]}"; do
  read -r spec file name <<<"$entry"
  pkg=${spec%@*}
  (cd "$work" && npm pack --silent "$spec" >/dev/null)
  tarball=$(ls "$work"/*.tgz)
  mkdir "$work/x"
  tar -xzf "$tarball" -C "$work/x"
  cp "$work/x/package/$file" "$dest/$name"
  license=$(ls "$work/x/package" | grep -i -m1 -E '^licen[cs]e' || true)
  {
    echo
    echo "## $spec ($name, from $file)"
    echo
    if [[ -n "$license" ]]; then
      echo '```'
      cat "$work/x/package/$license"
      echo '```'
    else
      echo "Licence: $(node -p "require('$work/x/package/package.json').license")"
    fi
  } >>"$licenses"
  rm -rf "$work/x" "$tarball"
  echo "vendored $spec -> $dest/$name"
done
cp "$licenses" "$dest/LICENSES.md"
