// QUARN viewer: the concept graph, the navigator, the reader and the
// permalink of a rendered bundle page. Everything comes from the page's data
// island; in lazy mode concept bodies are fetched from sibling fragments.
// One plain script: its functions and the graph object `cy` are page globals.
"use strict";

// ---------------------------------------------------------------- page data

function readIsland() {
  var island = document.getElementById("quarn-data");
  var text = island ? island.textContent.trim() : "";
  try {
    var parsed = JSON.parse(text || "{}");
    return parsed && typeof parsed === "object" ? parsed : {};
  } catch (err) {
    console.error("quarn: unreadable page data", err);
    return {};
  }
}

// Own-property lookup, so that ids such as "constructor" never reach the
// prototype of a parsed JSON object.
function own(obj, key) {
  return Object.prototype.hasOwnProperty.call(obj, key) ? obj[key] : undefined;
}

function asArray(value) {
  return Array.isArray(value) ? value : [];
}

function asObject(value) {
  return value && typeof value === "object" && !Array.isArray(value) ? value : {};
}

var pageData = readIsland();
var nodes = asArray(pageData.nodes).filter(function (n) { return n && typeof n.id === "string"; });
var edges = asArray(pageData.edges).filter(function (e) { return e && typeof e.source === "string" && typeof e.target === "string"; });
var docs = asObject(pageData.docs);
var manifest = asObject(pageData.manifest);

var bodyCache = new Map();
var selectedId = null;
var keyboardMark = -1;
var traceMode = false;
var traceStartId = null;
var clusterMode = false;
var coverageOverlay = false;
var expandedDirs = new Set();
var applyingState = false;
var currentLayout = null;
var layoutTicket = 0;
var readerLoad = null;

// Above this many nodes fcose runs in its draft quality: the full quality
// takes minutes on such graphs, and the page cannot react while it runs.
var LARGE_GRAPH_NODES = 1500;

// The first page node of each id is the one the graph shows.
var nodeById = new Map();
nodes.forEach(function (n) { if (!nodeById.has(n.id)) nodeById.set(n.id, n); });

var conceptNodes = [];
nodeById.forEach(function (n) { if (n.kind === "concept") conceptNodes.push(n); });

var tabular = new Map();
conceptNodes.forEach(function (n) {
  var doc = own(docs, n.id);
  if (doc && Array.isArray(doc.columns) && doc.columns.length > 0) tabular.set(n.id, doc.columns);
});

var palette = ["#4f86c6", "#3fae6b", "#c6864f", "#9b59b6", "#e0556e", "#1abc9c", "#e08e3f", "#7f8c8d"];
var typeColors = new Map();
nodes.forEach(function (n) {
  if (n.kind === "concept" && n.type && !typeColors.has(n.type)) {
    typeColors.set(n.type, palette[typeColors.size % palette.length]);
  }
});

var relationVars = {
  "references": "--rel-references",
  "joins-with": "--rel-joins-with",
  "see-also": "--rel-see-also",
  "co-changes": "--rel-co-changes"
};
var relationArrows = {
  "references": "triangle",
  "joins-with": "triangle-tee",
  "see-also": "vee",
  "co-changes": "diamond"
};

var types = Array.from(new Set(conceptNodes.map(function (n) { return n.type; }).filter(Boolean))).sort(compareText);
var active = new Set(types);

var relations = Array.from(new Set(edges.filter(function (e) { return e.kind === "crosslink"; })
  .map(function (e) { return e.relation || ""; }))).sort(compareText);

function compareText(a, b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

function byId(id) {
  return document.getElementById(id);
}

// ---------------------------------------------------------------- theme

var themes = ["light", "dark", "system"];

function storedTheme() {
  try {
    return localStorage.getItem("quarn-theme");
  } catch (err) {
    return null;
  }
}

function applyTheme(theme) {
  document.documentElement.setAttribute("data-theme", theme);
  try {
    localStorage.setItem("quarn-theme", theme);
  } catch (err) {
    // Storage refused: the theme just is not remembered.
  }
  var themeSelect = byId("theme");
  if (themeSelect) themeSelect.value = theme;
}

function initialTheme() {
  var candidates = [storedTheme(), document.documentElement.getAttribute("data-theme")];
  for (var i = 0; i < candidates.length; i++) {
    if (themes.indexOf(candidates[i]) >= 0) return candidates[i];
  }
  return "system";
}

// ---------------------------------------------------------------- graph elements

function keepElements(list) {
  var seenNodes = new Set();
  var seenEdges = new Set();
  var kept = [];
  list.forEach(function (el) {
    if (el.group === "nodes") {
      if (seenNodes.has(el.data.id)) return console.warn("quarn: duplicate node id skipped:", el.data.id);
      seenNodes.add(el.data.id);
      kept.push(el);
    }
  });
  list.forEach(function (el) {
    if (el.group !== "edges") return;
    var d = el.data;
    if (seenEdges.has(d.id)) return console.warn("quarn: duplicate edge skipped:", d.id);
    if (!seenNodes.has(d.source) || !seenNodes.has(d.target)) {
      return console.warn("quarn: edge with a missing end skipped:", d.id);
    }
    seenEdges.add(d.id);
    kept.push(el);
  });
  return kept;
}

function nodeData(n, withDiff) {
  var data = {
    id: n.id,
    label: n.title || "",
    kind: n.kind || "",
    ntype: n.type || "",
    degree: n.degree || 1,
    coverage: n.coverage || ""
  };
  if (withDiff) data.diff = n.diff || "";
  return data;
}

function edgeData(e, withDiff) {
  var parts = [e.source, e.target, e.kind || "", e.relation || ""];
  if (withDiff) parts.push(e.diff || "");
  var data = { id: parts.join("|"), source: e.source, target: e.target, kind: e.kind || "", relation: e.relation || "" };
  if (withDiff) data.diff = e.diff || "";
  return data;
}

function baseElements() {
  var list = nodes.map(function (n) { return { group: "nodes", data: nodeData(n, true) }; });
  edges.forEach(function (e) { list.push({ group: "edges", data: edgeData(e, true) }); });
  return keepElements(list);
}

function erLabel(n, columns) {
  var lines = [n.title || ""];
  columns.forEach(function (c) {
    var line = String(c.name);
    if (c.type) line += " : " + c.type;
    if (c.pk) line += " \u{1F511}";
    if (c.fk) line += " \u2197";
    lines.push(line);
  });
  return lines.join("\n");
}

function erElements() {
  var list = nodes.map(function (n) {
    var data = nodeData(n, false);
    if (n.kind === "concept" && tabular.has(n.id)) {
      data.kind = "er-table";
      data.label = erLabel(n, tabular.get(n.id));
    }
    return { group: "nodes", data: data };
  });
  edges.forEach(function (e) {
    if (e.kind === "crosslink" && e.relation === "references" && tabular.has(e.source) && tabular.has(e.target)) {
      list.push({ group: "edges", data: {
        id: "erfk|" + e.source + "|" + e.target + "|" + (e.label || ""),
        source: e.source, target: e.target, kind: "crosslink", relation: "references", erfk: "1", label: e.label || ""
      } });
    } else {
      list.push({ group: "edges", data: edgeData(e, false) });
    }
  });
  return keepElements(list);
}

// ---------------------------------------------------------------- graph style

function cssVar(name, fallback) {
  var value = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  return value || fallback;
}

var lightColors = {
  "--bg": "#fff", "--surface": "#f6f7f9", "--text": "#1c2430", "--muted": "#5b6470", "--border": "#dfe3e8",
  "--accent": "#4f86c6", "--crosslink": "#c64f86", "--containment": "#c2c8d2",
  "--rel-references": "#c64f86", "--rel-joins-with": "#2e8b57", "--rel-see-also": "#8a6d3b", "--rel-co-changes": "#7048b6",
  "--cov-placeholder": "#d9534f", "--cov-enriched": "#3fae6b",
  "--diff-added": "#3fae6b", "--diff-removed": "#d9534f", "--diff-changed": "#e0a106"
};

function color(name) {
  return cssVar(name, lightColors[name]);
}

function nodeFill(ele) {
  var kind = ele.data("kind");
  if (kind === "root") return "#b3b8c2";
  if (kind === "directory") return "#8a94a6";
  return typeColors.get(ele.data("ntype")) || "#4f86c6";
}

function relationStyles() {
  return Object.keys(relationVars).map(function (rel) {
    var c = color(relationVars[rel]);
    return { selector: 'edge[relation = "' + rel + '"]',
      style: { "line-color": c, "target-arrow-color": c, "target-arrow-shape": relationArrows[rel] } };
  });
}

function coverageStyles() {
  if (!coverageOverlay) return [];
  return [
    { selector: 'node[coverage = "placeholder"]', style: { "background-color": color("--cov-placeholder") } },
    { selector: 'node[coverage = "enriched"]', style: { "background-color": color("--cov-enriched") } }
  ];
}

function diffStyles() {
  return [
    { selector: 'node[diff = "added"]', style: { "border-width": 4, "border-color": color("--diff-added") } },
    { selector: 'node[diff = "removed"]', style: { "border-width": 4, "border-style": "dashed", "border-color": color("--diff-removed"), "opacity": 0.6 } },
    { selector: 'node[diff = "changed"]', style: { "border-width": 4, "border-color": color("--diff-changed") } },
    { selector: 'edge[diff = "added"]', style: { "line-color": color("--diff-added"), "width": 3 } },
    { selector: 'edge[diff = "removed"]', style: { "line-color": color("--diff-removed"), "line-style": "dashed", "opacity": 0.6 } }
  ];
}

// Later rules win. The selection and trace marks come after the kind and
// relation rules, which would otherwise repaint every traced edge and the
// border of a selected ER table; the key-edge arrows likewise come after the
// generic "references" arrow.
function graphStyles() {
  var accent = color("--accent");
  return [
    { selector: "node", style: {
      "label": "data(label)", "font-size": 9, "color": color("--text"),
      "text-valign": "bottom", "text-halign": "center", "text-margin-y": 3,
      "width": "mapData(degree, 1, 12, 14, 44)", "height": "mapData(degree, 1, 12, 14, 44)",
      "background-color": nodeFill
    } },
    { selector: 'node[kind = "directory"], node[kind = "root"]', style: { "shape": "round-rectangle" } },
    { selector: "node.dim", style: { "opacity": 0.25 } },
    { selector: 'edge[kind = "containment"]', style: {
      "width": 1.5, "line-color": color("--containment"), "line-style": "dashed", "curve-style": "straight"
    } },
    { selector: 'edge[kind = "crosslink"]', style: {
      "width": 2, "line-color": color("--crosslink"), "target-arrow-color": color("--crosslink"),
      "curve-style": "bezier", "target-arrow-shape": "triangle"
    } },
    { selector: "edge.hidden", style: { "display": "none" } },
    { selector: 'node[kind = "er-table"]', style: {
      "shape": "round-rectangle", "width": "label", "height": "label",
      "text-wrap": "wrap", "text-valign": "center", "text-halign": "center", "text-justification": "left",
      "text-margin-y": 0, "font-size": 8, "color": color("--text"), "padding": 8,
      "background-color": color("--surface"), "border-width": 1, "border-color": color("--border")
    } }
  ].concat(relationStyles(), [
    { selector: 'edge[erfk = "1"]', style: {
      "width": 2, "curve-style": "bezier", "label": "data(label)", "font-size": 7, "color": color("--muted"),
      "text-rotation": "autorotate", "line-color": color("--rel-references"),
      "source-arrow-shape": "tee", "target-arrow-shape": "triangle-tee"
    } },
    { selector: "node.selected", style: { "border-width": 3, "border-color": accent } },
    { selector: "node.traced", style: { "opacity": 1, "border-width": 3, "border-color": accent } },
    { selector: "edge.traced", style: {
      "opacity": 1, "width": 4, "line-color": accent, "target-arrow-color": accent, "source-arrow-color": accent
    } }
  ], coverageStyles(), diffStyles());
}

// On large graphs labels too small to read are not drawn, which is most of
// the cost of drawing such a graph zoomed out.
function largeGraphStyles() {
  if (nodes.length <= LARGE_GRAPH_NODES) return [];
  return [{ selector: "node, edge", style: { "min-zoomed-font-size": 8 } }];
}

function fullStyle() {
  return graphStyles().concat(largeGraphStyles());
}

function styleGraph() {
  if (cy) cy.style(fullStyle());
}

// ---------------------------------------------------------------- layouts

function layoutOptions(name) {
  var options = { name: name, animate: true, fit: true, padding: 30 };
  var hasRoot = cy.getElementById("__root__").nonempty();
  if (name === "concentric") {
    options.concentric = function (node) { return node.data("degree"); };
  }
  if (name === "breadthfirst" && hasRoot) options.roots = cy.getElementById("__root__");
  if (name === "dagre") options.rankDir = "TB";
  if (name === "fcose" && cy.nodes().length > LARGE_GRAPH_NODES) options.quality = "draft";
  return options;
}

function runLayout(name) {
  if (!cy) return;
  layoutTicket += 1;
  if (currentLayout) currentLayout.stop();
  try {
    currentLayout = cy.layout(layoutOptions(name));
    currentLayout.run();
  } catch (err) {
    console.warn("quarn: layout " + name + " failed, using cose", err);
    currentLayout = cy.layout({ name: "cose", animate: true, fit: true });
    currentLayout.run();
  }
}

// Start-up layouts wait until the navigator is listed and the body that the
// reader is loading has arrived (a layout keeps the page busy until it has
// computed its positions). A later layout request replaces a waiting one.
function scheduleLayout(name) {
  if (!cy) return;
  layoutTicket += 1;
  var ticket = layoutTicket;
  var runIfCurrent = function () {
    setTimeout(function () {
      if (ticket === layoutTicket) runLayout(name);
    }, 0);
  };
  Promise.resolve(readerLoad).then(runIfCurrent, runIfCurrent);
}

function selectedLayout() {
  return byId("layout").value || "fcose";
}

// ---------------------------------------------------------------- legend

function relationKey(rel) {
  return rel === "" ? "_generic" : rel;
}

function relationBoxId(rel) {
  return "show-rel-" + (rel === "" ? "generic" : rel.replace(/[^A-Za-z0-9_]/g, "-"));
}

function legendRow(id, text, swatchVar, onToggle) {
  var label = document.createElement("label");
  var box = document.createElement("input");
  box.type = "checkbox";
  box.id = id;
  box.checked = true;
  box.addEventListener("change", onToggle);
  var swatch = document.createElement("span");
  swatch.className = "swatch";
  swatch.style.setProperty("background", "var(" + swatchVar + ")");
  label.appendChild(box);
  label.appendChild(swatch);
  label.appendChild(document.createTextNode(text));
  return label;
}

function addLegend() {
  var legend = document.createElement("div");
  legend.id = "legend";
  legend.className = "legend";
  legend.appendChild(legendRow("show-cont", "structure", "--containment", applyEdgeVisibility));
  relations.forEach(function (rel) {
    var row = legendRow(relationBoxId(rel), rel === "" ? "cross-links" : rel, relationVars[rel] || "--crosslink", function () {
      applyEdgeVisibility();
      writeHash();
    });
    row.setAttribute("data-relation", rel);
    legend.appendChild(row);
  });
  byId("graph").appendChild(legend);
}

function relationShown(rel) {
  var box = byId(relationBoxId(rel));
  return !box || box.checked;
}

function applyEdgeVisibility() {
  if (!cy) return;
  var structure = byId("show-cont");
  var showStructure = !structure || structure.checked;
  cy.batch(function () {
    cy.edges().forEach(function (edge) {
      var kind = edge.data("kind");
      var shown = kind === "containment" ? showStructure
        : kind === "crosslink" ? relationShown(edge.data("relation")) : true;
      if (shown) edge.removeClass("hidden"); else edge.addClass("hidden");
    });
  });
}

function hiddenRelationKeys() {
  return relations.filter(function (rel) { return !relationShown(rel); }).map(relationKey);
}

// ---------------------------------------------------------------- spotlight and tracing

function hopCount() {
  var hops = parseInt(byId("hops").value, 10);
  return isNaN(hops) || hops < 0 ? 1 : hops;
}

function applySpotlight() {
  if (!cy || selectedId === null) return;
  var center = cy.getElementById(selectedId);
  if (center.empty()) return;
  var kept = center;
  for (var i = 0; i < hopCount(); i++) kept = kept.closedNeighborhood();
  cy.batch(function () {
    cy.elements().removeClass("dim traced");
    cy.nodes().not(kept.nodes()).addClass("dim");
  });
}

function setTraceButton(text, isActive) {
  var button = byId("trace");
  button.textContent = text;
  button.classList.toggle("active", isActive);
}

function startTrace() {
  traceMode = true;
  traceStartId = null;
  setTraceButton("Trace: pick A", true);
}

function handleTraceTap(node) {
  var start = traceStartId === null ? cy.collection() : cy.getElementById(traceStartId);
  if (start.empty()) {
    traceStartId = node.id();
    setTraceButton("Trace: pick B", true);
    return;
  }
  var path = cy.elements().dijkstra({ root: start, directed: false }).pathTo(node);
  cy.batch(function () {
    cy.elements().removeClass("traced");
    cy.nodes().addClass("dim");
    path.addClass("traced").removeClass("dim");
  });
  traceMode = false;
  traceStartId = null;
  setTraceButton("Trace", false);
}

// ---------------------------------------------------------------- modes

function conceptPageNode(graphNode) {
  var n = nodeById.get(graphNode.id());
  return n && n.kind === "concept" ? n : null;
}

// Shows or hides the concept nodes of the graph by the filter, and in
// cluster mode also by whether their directory is expanded.
function applyNodeVisibility() {
  if (!cy) return;
  cy.batch(function () {
    cy.nodes().forEach(function (graphNode) {
      var n = conceptPageNode(graphNode);
      var shown = !n || (matches(n) && (!clusterMode || expandedDirs.has(n.dir || "")));
      graphNode.style("display", shown ? "element" : "none");
    });
  });
}

function markSelectedNode() {
  if (!cy) return;
  cy.nodes().removeClass("selected");
  if (selectedId !== null) cy.getElementById(selectedId).addClass("selected");
}

function setErMode(on) {
  if (currentLayout) currentLayout.stop();
  cy.batch(function () {
    cy.elements().remove();
    cy.add(on ? erElements() : baseElements());
  });
  styleGraph();
  applyEdgeVisibility();
  applyNodeVisibility();
  markSelectedNode();
  runLayout(on ? "dagre" : selectedLayout());
}

function setClusterMode(on) {
  clusterMode = on;
  expandedDirs.clear();
  applyNodeVisibility();
}

function toggleCluster(graphNode) {
  var key = graphNode.data("kind") === "root" ? "" : graphNode.id();
  if (expandedDirs.has(key)) expandedDirs.delete(key); else expandedDirs.add(key);
  applyNodeVisibility();
}

function onNodeTap(graphNode) {
  var kind = graphNode.data("kind");
  if (traceMode) return handleTraceTap(graphNode);
  if (clusterMode && (kind === "directory" || kind === "root")) return toggleCluster(graphNode);
  select(graphNode.id());
}

// ---------------------------------------------------------------- export

function download(blob, fileName) {
  var url = URL.createObjectURL(blob);
  var link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
}

function exportPng() {
  try {
    var blob = cy.png({ full: true, scale: 2, bg: cssVar("--bg", "#fff"), output: "blob" });
    download(blob, "quarn-graph.png");
  } catch (err) {
    console.warn("quarn: PNG export failed", err);
  }
}

function visibleSubgraph() {
  var shown = cy.nodes().filter(function (n) { return n.visible(); });
  var ids = new Set(shown.map(function (n) { return n.id(); }));
  var shownEdges = cy.edges().filter(function (e) { return ids.has(e.data("source")) && ids.has(e.data("target")); });
  return {
    nodes: shown.map(function (n) { return n.data(); }),
    edges: shownEdges.map(function (e) { return e.data(); })
  };
}

function exportJson() {
  var text = JSON.stringify(visibleSubgraph(), null, 2);
  download(new Blob([text], { type: "application/json" }), "quarn-subgraph.json");
}

// ---------------------------------------------------------------- keyboard on the graph

function currentGraphNode() {
  if (selectedId !== null) {
    var selectedNode = cy.getElementById(selectedId);
    if (selectedNode.nonempty()) return selectedNode;
  }
  var first = cy.nodes().filter(function (n) {
    var kind = n.data("kind");
    return kind === "concept" || kind === "er-table";
  });
  return first.nonempty() ? first[0] : null;
}

function onGraphKey(event) {
  if (!cy || ["ArrowRight", "ArrowLeft", "Enter"].indexOf(event.key) < 0) return;
  var current = currentGraphNode();
  if (!current) return;
  var target = current;
  if (event.key !== "Enter") {
    var around = current.closedNeighborhood().nodes();
    var neighbours = cy.nodes().filter(function (n) { return n !== current && around.has(n); });
    if (neighbours.empty()) return;
    target = event.key === "ArrowRight" ? neighbours[0] : neighbours[neighbours.length - 1];
  }
  event.preventDefault();
  select(target.id());
}

// ---------------------------------------------------------------- panes

function togglePane(id) {
  byId(id).classList.toggle("hidden");
  if (cy) cy.resize();
}

// ---------------------------------------------------------------- navigator

function typeBoxId(type) {
  return "f-" + type.replace(/[^A-Za-z0-9_]/g, "_");
}

function buildFilters() {
  var box = byId("filters");
  types.forEach(function (type) {
    var label = document.createElement("label");
    var input = document.createElement("input");
    input.type = "checkbox";
    input.id = typeBoxId(type);
    input.checked = true;
    input.addEventListener("change", function () {
      if (input.checked) active.add(type); else active.delete(type);
      applyFilter();
    });
    label.appendChild(input);
    label.appendChild(document.createTextNode(" " + type));
    box.appendChild(label);
  });
}

function syncFilterBoxes() {
  types.forEach(function (type) {
    var input = byId(typeBoxId(type));
    if (input) input.checked = active.has(type);
  });
}

function fuzzyScore(query, text) {
  query = String(query).toLowerCase();
  text = String(text).toLowerCase();
  if (query === "") return 0;
  var position = 0;
  var score = 0;
  var streak = 0;
  var firstMatch = -1;
  for (var i = 0; i < query.length; i++) {
    var found = text.indexOf(query[i], position);
    if (found < 0) return -1;
    if (firstMatch < 0) firstMatch = found;
    if (found === position) {
      streak += 1;
      score += 5 + streak;
    } else {
      streak = 0;
      score += 1;
    }
    position = found + 1;
  }
  return firstMatch === 0 ? score + 10 : score;
}

function searchText(n) {
  return [n.id, n.title || "", n.type || "", asArray(n.tags).join(" ")].join(" ");
}

function searchQuery() {
  return byId("search").value.trim();
}

function searchScore(n) {
  return fuzzyScore(searchQuery(), searchText(n));
}

function passesTypeFilter(n) {
  return !n.type || active.has(n.type);
}

function matches(n) {
  return passesTypeFilter(n) && (searchQuery() === "" || searchScore(n) >= 0);
}

function listedConcepts() {
  var query = searchQuery();
  var listed = conceptNodes.filter(passesTypeFilter);
  if (query === "") return listed.slice().sort(function (a, b) { return compareText(a.id, b.id); });
  var scored = [];
  listed.forEach(function (n) {
    var score = fuzzyScore(query, searchText(n));
    if (score >= 0) scored.push({ node: n, score: score });
  });
  scored.sort(function (a, b) { return b.score - a.score || compareText(a.node.id, b.node.id); });
  return scored.map(function (s) { return s.node; });
}

function renderTree() {
  var tree = byId("tree");
  var entries = document.createDocumentFragment();
  listedConcepts().forEach(function (n) {
    var entry = document.createElement("li");
    entry.textContent = n.id;
    entry.setAttribute("data-id", n.id);
    entry.setAttribute("role", "option");
    if (n.description) entry.title = n.description;
    if (n.id === selectedId) entry.classList.add("selected");
    entries.appendChild(entry);
  });
  tree.replaceChildren(entries);
  keyboardMark = -1;
}

function applyFilter() {
  renderTree();
  writeHash();
  applyNodeVisibility();
}

function markEntry(index) {
  var entries = byId("tree").children;
  keyboardMark = index;
  for (var i = 0; i < entries.length; i++) entries[i].classList.toggle("kbd", i === index);
  entries[index].scrollIntoView({ block: "nearest" });
}

function onSearchKey(event) {
  var entries = byId("tree").children;
  if (entries.length === 0) return;
  if (event.key === "ArrowDown") {
    event.preventDefault();
    markEntry(Math.min(keyboardMark + 1, entries.length - 1));
  } else if (event.key === "ArrowUp") {
    event.preventDefault();
    markEntry(keyboardMark <= 0 ? 0 : keyboardMark - 1);
  } else if (event.key === "Enter" && keyboardMark >= 0 && keyboardMark < entries.length) {
    select(entries[keyboardMark].getAttribute("data-id"));
  }
}

// ---------------------------------------------------------------- selection and reader

function select(id) {
  selectedId = id;
  if (cy) {
    cy.nodes().removeClass("selected");
    var graphNode = cy.getElementById(id);
    if (graphNode.nonempty()) {
      graphNode.addClass("selected");
      applySpotlight();
      cy.animate({ center: { eles: graphNode } }, { duration: 200 });
    }
  }
  var entries = byId("tree").children;
  for (var i = 0; i < entries.length; i++) {
    var isSelected = entries[i].getAttribute("data-id") === id;
    entries[i].classList.toggle("selected", isSelected);
    if (isSelected) entries[i].scrollIntoView({ block: "nearest" });
  }
  fillReader(id);
  writeHash();
}

function element(tag, className, text) {
  var el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function readerHeader(doc) {
  var header = [element("h1", "", doc.title || "")];
  var facts = [doc.type || "", asArray(doc.tags).join(", "), doc.timestamp || ""].filter(Boolean);
  if (facts.length > 0) header.push(element("div", "fm", facts.join(" \u00b7 ")));
  if (doc.description) header.push(element("p", "", doc.description));
  if (doc.resource) {
    var resource = element("div", "fm", "resource: ");
    resource.appendChild(element("code", "", doc.resource));
    header.push(resource);
  }
  return header;
}

// The body is HTML that the render command produced from Markdown with raw
// HTML and unsafe link targets removed.
function showDoc(id, doc, bodyHtml, note) {
  var reader = byId("reader");
  reader.replaceChildren.apply(reader, readerHeader(doc));
  if (note !== undefined) {
    reader.appendChild(element("p", "empty", note));
    return;
  }
  if (bodyHtml !== undefined) {
    reader.insertAdjacentHTML("beforeend", bodyHtml);
    decorateReader(id, doc);
  }
}

function fillReader(id) {
  var reader = byId("reader");
  var doc = own(docs, id);
  if (!doc) {
    reader.replaceChildren(element("p", "empty", id));
    return;
  }
  if (doc.bodyHtml) return showDoc(id, doc, doc.bodyHtml);
  if (bodyCache.has(id)) return showDoc(id, doc, bodyCache.get(id));
  var fragment = own(manifest, id);
  if (typeof fragment !== "string" || fragment === "") return showDoc(id, doc);
  showDoc(id, doc, undefined, "Loading\u2026");
  readerLoad = loadFragment(fragment).then(function (html) {
    bodyCache.set(id, html);
    if (selectedId === id) showDoc(id, doc, html);
  }, function () {
    if (selectedId === id) showDoc(id, doc, undefined, "Body unavailable offline; serve the bundle over http to load it.");
  });
}

// Fragment paths are file paths; each segment is encoded so that names
// holding "#", "?" or "%" still address their file.
function fragmentUrl(path) {
  return path.split("/").map(encodeURIComponent).join("/");
}

function loadWithXhr(url) {
  return new Promise(function (resolve, reject) {
    try {
      var request = new XMLHttpRequest();
      request.open("GET", url, true);
      request.onload = function () {
        var ok = request.status === 200 || (request.status === 0 && request.responseText !== "");
        if (ok) resolve(request.responseText); else reject(new Error("status " + request.status));
      };
      request.onerror = function () { reject(new Error("request failed")); };
      request.send();
    } catch (err) {
      reject(err);
    }
  });
}

function loadFragment(path) {
  var url = fragmentUrl(path);
  if (typeof fetch !== "function") return loadWithXhr(url);
  return fetch(url).then(function (response) {
    if (!response.ok) throw new Error("status " + response.status);
    return response.text();
  }).catch(function () {
    return loadWithXhr(url);
  });
}

function resolveHref(sourceId, address) {
  var path = String(address).split("#")[0].split("?")[0];
  if (path.charAt(0) === "/") {
    path = path.slice(1);
  } else {
    path = sourceId.slice(0, sourceId.lastIndexOf("/") + 1) + path;
  }
  var kept = [];
  path.split("/").forEach(function (segment) {
    if (segment === "" || segment === ".") return;
    if (segment === "..") kept.pop(); else kept.push(segment);
  });
  return kept.join("/").replace(/\.md$/, "");
}

// Links to other concept documents navigate inside the page; links that
// carry a scheme (web addresses, mail) keep their normal behaviour.
function wireReaderLinks(id) {
  byId("reader").querySelectorAll("a[href]").forEach(function (link) {
    var address = link.getAttribute("href");
    var path = address.split("#")[0].split("?")[0];
    if (!/\.md$/.test(path) || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(address)) return;
    link.addEventListener("click", function (event) {
      event.preventDefault();
      var target = resolveHref(id, address);
      if (own(docs, target)) select(target);
    });
  });
}

function count(value) {
  var n = Number(value);
  return isFinite(n) ? n : 0;
}

function profileRow(row) {
  var nonNull = count(row.nonNull);
  var nulls = count(row.null);
  var total = nonNull + nulls;
  var nullPct = total > 0 ? Math.round(100 * nulls / total) : 0;
  var line = element("div", "pf-row");
  line.appendChild(element("span", "pf-col", String(row.column || "")));
  var bar = element("span", "pf-bar");
  bar.title = nullPct + "% null";
  var fill = element("span", "pf-fill");
  fill.style.width = (100 - nullPct) + "%";
  bar.appendChild(fill);
  line.appendChild(bar);
  var meta = "distinct " + count(row.distinct);
  if (row.semantic) meta += " \u00b7 " + row.semantic;
  if (row.min || row.max) meta += " \u00b7 " + (row.min || "") + "\u2026" + (row.max || "");
  line.appendChild(element("span", "pf-meta", meta));
  return line;
}

function isHeading(el) {
  return /^H[123]$/.test(el.tagName);
}

function placeProfile(bars) {
  var reader = byId("reader");
  var headings = Array.from(reader.querySelectorAll("h1, h2, h3"));
  var heading = headings.find(function (h) { return h.textContent.trim() === "Data Profile"; });
  if (!heading) {
    reader.appendChild(element("h2", "", "Data Profile"));
    reader.appendChild(bars);
    return;
  }
  for (var next = heading.nextElementSibling; next && !isHeading(next); next = next.nextElementSibling) {
    if (next.tagName === "TABLE") {
      next.replaceWith(bars);
      return;
    }
  }
}

function decorateReader(id, doc) {
  wireReaderLinks(id);
  var rows = asArray(doc.profile);
  if (rows.length === 0) return;
  var bars = element("div", "pf");
  rows.forEach(function (row) { bars.appendChild(profileRow(row)); });
  placeProfile(bars);
}

// ---------------------------------------------------------------- permalink

function currentFragment() {
  return location.hash.replace(/^#/, "");
}

function writeHash() {
  if (applyingState) return;
  var params = [];
  if (selectedId !== null) params.push("n=" + encodeURIComponent(selectedId));
  if (active.size !== types.length) {
    params.push("f=" + encodeURIComponent(Array.from(active).sort(compareText).join(",")));
  }
  var layout = byId("layout").value;
  if (layout) params.push("l=" + encodeURIComponent(layout));
  var hidden = hiddenRelationKeys();
  if (hidden.length > 0) params.push("h=" + encodeURIComponent(hidden.join(",")));
  var fragment = params.join("&");
  if (fragment === currentFragment()) return;
  try {
    history.replaceState(history.state, "", "#" + fragment);
  } catch (err) {
    location.hash = fragment;
  }
}

function readHash() {
  var fragment = currentFragment();
  if (fragment === "") return null;
  try {
    if (fragment.indexOf("=") < 0) return { n: decodeURIComponent(fragment) };
    var state = {};
    fragment.split("&").forEach(function (part) {
      var eq = part.indexOf("=");
      if (eq < 0) return;
      state[part.slice(0, eq)] = decodeURIComponent(part.slice(eq + 1));
    });
    return state;
  } catch (err) {
    return null;
  }
}

function splitList(value) {
  return value === "" ? [] : value.split(",");
}

function applyState(state) {
  if (!state) return;
  applyingState = true;
  try {
    if (own(state, "f") !== undefined) {
      active = new Set(splitList(state.f).filter(function (t) { return types.indexOf(t) >= 0; }));
      syncFilterBoxes();
    }
    var layout = own(state, "l") || "";
    if (layout !== "") byId("layout").value = layout;
    if (own(state, "h") !== undefined) {
      var hidden = splitList(state.h);
      relations.forEach(function (rel) {
        var box = byId(relationBoxId(rel));
        if (box) box.checked = hidden.indexOf(relationKey(rel)) < 0;
      });
      applyEdgeVisibility();
    }
    renderTree();
    if (!clusterMode) applyNodeVisibility();
    if (layout !== "") scheduleLayout(layout);
  } finally {
    applyingState = false;
  }
  var target = own(state, "n");
  if (typeof target === "string" && own(docs, target)) select(target);
}

// ---------------------------------------------------------------- start-up

function buildGraph() {
  if (typeof cytoscape !== "function") {
    console.error("quarn: the graph library did not load; the graph stays empty");
    return null;
  }
  return cytoscape({
    container: byId("graph"),
    elements: baseElements(),
    style: fullStyle(),
    minZoom: 0.1,
    maxZoom: 4,
    // Large graphs pan and zoom from a cached picture of the graph.
    textureOnViewport: nodes.length > LARGE_GRAPH_NODES,
    hideEdgesOnViewport: nodes.length > LARGE_GRAPH_NODES
  });
}

function wireControls() {
  byId("theme").addEventListener("change", function (event) {
    applyTheme(event.target.value);
    styleGraph();
  });
  byId("layout").addEventListener("change", function () {
    runLayout(selectedLayout());
    writeHash();
  });
  byId("hops").addEventListener("input", function () {
    if (selectedId !== null) applySpotlight();
  });
  byId("trace").addEventListener("click", startTrace);
  byId("er-mode").addEventListener("change", function (event) { if (cy) setErMode(event.target.checked); });
  byId("cluster").addEventListener("change", function (event) { setClusterMode(event.target.checked); });
  byId("coverage-overlay").addEventListener("change", function (event) {
    coverageOverlay = event.target.checked;
    styleGraph();
  });
  byId("export-png").addEventListener("click", function () { if (cy) exportPng(); });
  byId("export-json").addEventListener("click", function () { if (cy) exportJson(); });
  byId("toggle-nav").addEventListener("click", function () { togglePane("nav"); });
  byId("toggle-graph").addEventListener("click", function () { togglePane("graph"); });
  byId("toggle-reader").addEventListener("click", function () { togglePane("reader"); });
  byId("graph").addEventListener("keydown", onGraphKey);
  if (cy) cy.on("tap", "node", function (event) { onNodeTap(event.target); });
}

function wireNavigator() {
  buildFilters();
  byId("search").addEventListener("input", applyFilter);
  byId("search").addEventListener("keydown", onSearchKey);
  byId("tree").addEventListener("click", function (event) {
    var entry = event.target.closest("li[data-id]");
    if (entry) select(entry.getAttribute("data-id"));
  });
  renderTree();
  window.addEventListener("hashchange", function () { applyState(readHash()); });
  applyState(readHash());
}

applyTheme(initialTheme());
var cy = buildGraph();
window.cy = cy;
if (cy) addLegend();
wireControls();
wireNavigator();
// The permalink may already have asked for its own layout.
if (layoutTicket === 0) scheduleLayout(selectedLayout());
