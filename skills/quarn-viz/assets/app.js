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
// The layout that the start-up or the permalink asked for before the graph
// was built; it runs once the graph exists.
var pendingLayout = null;

// The viewer's own script element, found while the script first runs; the
// library scripts before it are the source of the layout worker.
var appScript = document.currentScript;

// Above this many nodes the graph drops what costs most to draw: labels too
// small to read, edges and labels while panning and zooming.
var LARGE_GRAPH_NODES = 1500;
// Up to this many nodes a finished layout moves the nodes in an animation;
// beyond it they jump: every frame that moves nodes recomputes the geometry
// of every edge and label, which takes seconds on a large graph.
var ANIMATED_LAYOUT_NODES = 1500;
// Above this many nodes, showing and hiding graph nodes for the filter waits
// until typing pauses and then runs in slices: each change redraws the
// whole graph, which would hold up the next keystroke.
var DEFERRED_VISIBILITY_NODES = 1500;
// A navigator list longer than this draws only the rows in view.
var VIRTUAL_LIST_ROWS = 500;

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

var restyledUnmounted = false;

function styleGraph() {
  if (!cy) return;
  if (!graphMounted()) restyledUnmounted = true;
  cy.style(fullStyle());
}

// ---------------------------------------------------------------- layouts

// The force-directed and layered layouts take seconds on large graphs. They
// run in a worker, on a headless copy of the graph with the same nodes,
// sizes and edges, and the page only moves the nodes to the positions it
// sends back. The geometric layouts are cheap and run on the page.
var WORKER_LAYOUTS = { fcose: true, cose: true, cola: true, dagre: true };
// Layouts whose result gets the nodes pushed apart where they still overlap.
var SPREAD_LAYOUTS = { fcose: true, cose: true, cola: true };
// fcose refines its first (spectral) draft with a force simulation. On
// densely cross-linked graphs of a few hundred nodes that refinement takes
// minutes even in a worker and still leaves the nodes overprinted, so above
// this size the draft is kept, scaled to the room its nodes need and spread
// apart where they still overlap.
var FCOSE_REFINED_NODES = 200;
var DAGRE_FULL_NODES = 500;
// fcose's draft needs tens of seconds beyond this size and minutes at 50,000
// nodes; such a graph is laid out by its containment tree: every
// directory's entries packed around it, the directories around the root.
var FCOSE_SPECTRAL_NODES = 8000;
// Above this many nodes the graph is drawn when the user asks for it.
var DRAW_ON_REQUEST_NODES = 20000;
// Labels stay readable from this zoom on (9 px text, 8 px the smallest drawn).
var READABLE_ZOOM = 1;

// Layout parameters by graph size. Large graphs get more room per node, so
// that nodes and their labels do not overprint each other.
function sizedOptions(name, count, onPage) {
  if (name === "fcose") {
    if (onPage) return count > LARGE_GRAPH_NODES ? { quality: "draft" } : {};
    if (count > FCOSE_SPECTRAL_NODES) return { quality: "draft", treeOnly: true, byTree: true };
    return { quality: count > FCOSE_REFINED_NODES ? "draft" : "default", packComponents: true };
  }
  if (name === "cose") {
    return count > 500 ? { nodeOverlap: 20, idealEdgeLength: 60, nodeRepulsion: 400000, numIter: 1000 } : {};
  }
  if (name === "cola") {
    return count > 500 ? { nodeSpacing: 12, maxSimulationTime: 20000 } : {};
  }
  if (name === "dagre") {
    // Ranking and ordering thousands of nodes along cross-links that run
    // anywhere takes dagre minutes (every cross-link spanning ranks becomes a
    // chain of dummy nodes); a large graph is layered by its containment
    // tree alone, with the cheap tight-tree ranker.
    return count > DAGRE_FULL_NODES ? { ranker: "tight-tree", nodeSep: 20, rankSep: 60, treeOnly: true } : {};
  }
  return {};
}

function layoutOptions(name, onPage) {
  var count = cy.nodes().length;
  var options = { name: name, animate: count <= ANIMATED_LAYOUT_NODES, fit: true, padding: 30 };
  var hasRoot = cy.getElementById("__root__").nonempty();
  if (name === "concentric") {
    options.concentric = function (node) { return node.data("degree"); };
  }
  if (name === "breadthfirst" && hasRoot) options.roots = cy.getElementById("__root__");
  if (name === "dagre") options.rankDir = "TB";
  var sized = sizedOptions(name, count, onPage);
  Object.keys(sized).forEach(function (key) { options[key] = sized[key]; });
  return options;
}

// A layout computed in the worker. It looks like a graph library layout to
// the rest of the viewer: it has the options, runs, stops, and tells
// "layoutstop" once the nodes stand at their new positions (or it stopped).
function LayoutJob(options) {
  this.options = options;
  this.where = "worker";
  this.done = false;
  this.placing = null;
  this.listeners = [];
}

LayoutJob.prototype.on = function (event, handler) {
  this.listeners.push({ event: event, handler: handler, once: false });
  return this;
};

LayoutJob.prototype.one = function (event, handler) {
  this.listeners.push({ event: event, handler: handler, once: true });
  return this;
};

LayoutJob.prototype.emit = function (event) {
  var job = this;
  var called = this.listeners.filter(function (l) { return l.event === event; });
  this.listeners = this.listeners.filter(function (l) { return !(l.once && l.event === event); });
  called.forEach(function (l) { l.handler.call(job, { type: event, layout: job }); });
};

LayoutJob.prototype.run = function () {
  runInWorker(this);
  return this;
};

LayoutJob.prototype.stop = function () {
  this.done = true;
  cancelWorkerJob(this);
  var placing = this.placing;
  this.placing = null;
  if (placing) placing.stop();
  this.emit("layoutstop");
  return this;
};

// Moves the nodes to the positions of the layout: through a graph library
// layout, which animates them like the layout itself would have.
// A graph not yet in the pane gets its positions first and is put into the
// pane afterwards, so that its first drawing is its only one.
LayoutJob.prototype.place = function (layout) {
  var job = this;
  this.placing = layout;
  layout.one("layoutstop", function () {
    if (job.placing !== layout) return;
    job.placing = null;
    job.done = true;
    if (!graphMounted()) {
      if (cy.nodes().length > DRAW_ON_REQUEST_NODES) offerDrawing(job.options.fit, job.options.padding);
      else drawGraph(job.options.fit, job.options.padding);
    }
    job.emit("layoutstop");
  });
  layout.run();
};

LayoutJob.prototype.placeAt = function (order, positions) {
  var index = new Map();
  order.forEach(function (id, i) { index.set(id, i); });
  this.place(cy.layout({
    name: "preset", animate: this.options.animate && graphMounted(), animationDuration: 400,
    fit: this.options.fit && graphMounted(), padding: this.options.padding,
    positions: function (node) {
      var i = index.get(node.id());
      return i === undefined ? node.position() : { x: positions[2 * i], y: positions[2 * i + 1] };
    }
  }));
};

// The worker could not compute the layout: the page computes it, as it
// does where no worker can start.
LayoutJob.prototype.runOnPage = function () {
  if (this.done) return;
  this.where = "page";
  mountGraph();
  var name = this.options.name;
  var layout;
  try {
    layout = cy.layout(layoutOptions(name, true));
  } catch (err) {
    console.warn("quarn: layout " + name + " failed, using cose", err);
    layout = cy.layout({ name: "cose", animate: true, fit: true });
  }
  this.place(layout);
};

// ---- the worker

var workerSetup = null;
var layoutWorker = null;
var workerJob = null;
var workerAnswered = false;
var workerBroken = false;
var jobTicket = 0;

function workersPossible() {
  return !workerBroken && typeof Worker === "function" && typeof Blob === "function" &&
    typeof URL === "function" && typeof URL.createObjectURL === "function";
}

// The library scripts that ran before the viewer's own script.
function libraryScripts() {
  var scripts = Array.prototype.slice.call(document.getElementsByTagName("script"));
  var end = appScript ? scripts.indexOf(appScript) : -1;
  return scripts.slice(0, end < 0 ? scripts.length : end).filter(function (s) {
    return !s.type || /javascript|ecmascript/i.test(s.type);
  });
}

// Inline libraries are taken as they stand in the page. Libraries loaded by
// address are fetched again (mostly from the browser's cache) under the
// integrity value of their tag, so the worker runs the very bytes the page
// checked.
function scriptText(script) {
  if (!script.src) return Promise.resolve(script.textContent);
  if (typeof fetch !== "function") return Promise.reject(new Error("no fetch"));
  var init = { mode: "cors", credentials: "same-origin" };
  if (script.integrity) init.integrity = script.integrity;
  return fetch(script.src, init).then(function (response) {
    if (!response.ok) throw new Error("status " + response.status + " for " + script.src);
    return response.text();
  });
}

// The worker starts from a script built in memory, never from a file of its
// own: pages opened from a local file may not start workers from files.
function workerUrl() {
  if (workerSetup) return workerSetup;
  workerSetup = new Promise(function (resolve) {
    if (!workersPossible()) return resolve(null);
    Promise.all(libraryScripts().map(scriptText)).then(function (texts) {
      var source = ";" + texts.join("\n;\n") + "\n;(" + layoutWorkerMain.toString() + ")();\n";
      resolve(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
    }, function (err) {
      console.warn("quarn: the layout worker cannot load the libraries; layouts run on the page", err);
      resolve(null);
    });
  });
  return workerSetup;
}

function startWorker(url) {
  if (layoutWorker) return layoutWorker;
  try {
    layoutWorker = new Worker(url);
  } catch (err) {
    console.warn("quarn: the layout worker does not start; layouts run on the page", err);
    workerBroken = true;
    return null;
  }
  layoutWorker.onmessage = onWorkerMessage;
  layoutWorker.onerror = onWorkerError;
  return layoutWorker;
}

// Starts the worker early, so that it has read the libraries by the time
// the graph is ready for its first layout.
function warmWorker() {
  workerUrl().then(function (url) { if (url && !workerBroken) startWorker(url); });
}

function stopWorker() {
  if (layoutWorker) layoutWorker.terminate();
  layoutWorker = null;
  workerJob = null;
}

function cancelWorkerJob(job) {
  if (workerJob === job) stopWorker();
}

// The drawn size of a node from its degree (the style's mapping); asking
// the graph for it would compute the style of every node at once.
function degreeSize(degree) {
  var d = Math.min(12, Math.max(1, Number(degree) || 1));
  return 14 + (d - 1) * 30 / 11;
}

// What the worker needs: node sizes as drawn, start positions, and the
// edges as pairs of node numbers.
function workerPayload(job) {
  var graphNodes = cy.nodes();
  var count = graphNodes.length;
  var order = new Array(count);
  var index = new Map();
  var w = new Float64Array(count);
  var h = new Float64Array(count);
  var x = new Float64Array(count);
  var y = new Float64Array(count);
  for (var i = 0; i < count; i++) {
    var node = graphNodes[i];
    var pos = node.position();
    order[i] = node.id();
    index.set(order[i], i);
    if (node.data("kind") === "er-table") {
      w[i] = node.outerWidth();
      h[i] = node.outerHeight();
    } else {
      w[i] = h[i] = degreeSize(node.data("degree"));
    }
    x[i] = pos.x;
    y[i] = pos.y;
  }
  var graphEdges = cy.edges();
  if (job.options.treeOnly) graphEdges = graphEdges.filter('[kind = "containment"]');
  var source = new Int32Array(graphEdges.length);
  var target = new Int32Array(graphEdges.length);
  for (var j = 0; j < graphEdges.length; j++) {
    source[j] = index.get(graphEdges[j].data("source"));
    target[j] = index.get(graphEdges[j].data("target"));
  }
  var options = {};
  Object.keys(job.options).forEach(function (key) {
    if (key !== "roots" && key !== "treeOnly" && key !== "byTree") options[key] = job.options[key];
  });
  var roots = job.options.roots;
  return {
    order: order,
    message: {
      ticket: job.ticket, options: options, count: count, w: w, h: h, x: x, y: y, source: source, target: target,
      root: roots && roots.nonempty() ? index.get(roots.id()) : -1,
      spread: SPREAD_LAYOUTS[job.options.name] === true,
      byTree: job.options.byTree === true,
      evenOut: job.options.name === "fcose" && job.options.quality === "draft" && !job.options.byTree,
      labelRoom: job.options.name === "dagre" ? 0 : 12
    }
  };
}

function runInWorker(job) {
  jobTicket += 1;
  job.ticket = jobTicket;
  workerUrl().then(function (url) {
    if (job.done || job !== currentLayout) return;
    if (!url || workerBroken) return job.runOnPage();
    if (workerJob !== null) stopWorker();
    var worker = startWorker(url);
    if (!worker) return job.runOnPage();
    var payload = workerPayload(job);
    job.order = payload.order;
    workerJob = job;
    var m = payload.message;
    worker.postMessage(m, [m.w.buffer, m.h.buffer, m.x.buffer, m.y.buffer, m.source.buffer, m.target.buffer]);
  });
}

function onWorkerMessage(event) {
  var data = event.data || {};
  workerAnswered = true;
  var job = workerJob;
  if (!job || data.ticket !== job.ticket) return;
  workerJob = null;
  if (job.done) return;
  if (data.error !== undefined) {
    console.warn("quarn: layout " + job.options.name + " failed in the worker, running it on the page", data.error);
    return job.runOnPage();
  }
  job.placeAt(job.order, data.positions);
}

// A worker that fails before it ever answered cannot load the libraries
// here (a browser policy, say); later layouts then run on the page.
function onWorkerError(event) {
  if (event && event.preventDefault) event.preventDefault();
  var job = workerJob;
  if (!workerAnswered) workerBroken = true;
  stopWorker();
  console.warn("quarn: the layout worker failed; running the layout on the page", event && event.message);
  if (job && !job.done) job.runOnPage();
}

// The worker's script. It runs in the worker's own global scope after the
// graph libraries, so it may use nothing of the page script around it.
function layoutWorkerMain() {
  "use strict";
  var running = null;

  self.onmessage = function (event) {
    var job = event.data;
    running = job.ticket;
    try {
      layOut(job);
    } catch (err) {
      fail(job.ticket, err);
    }
  };

  self.addEventListener("error", function (event) {
    if (running === null) return;
    event.preventDefault();
    fail(running, event.message);
  });

  function fail(ticket, err) {
    running = null;
    self.postMessage({ ticket: ticket, error: String(err && err.message ? err.message : err) });
  }

  function answer(job, positions) {
    if (job.evenOut) evenOut(positions, job.w, job.h, job.labelRoom);
    if (job.spread) spreadApart(positions, job.w, job.h, job.labelRoom);
    running = null;
    self.postMessage({ ticket: job.ticket, positions: positions }, [positions.buffer]);
  }

  function layOut(job) {
    if (job.byTree) return answer(job, treePositions(job));
    var elements = [];
    for (var i = 0; i < job.count; i++) {
      elements.push({ group: "nodes", data: { id: "n" + i, w: job.w[i], h: job.h[i] }, position: { x: job.x[i], y: job.y[i] } });
    }
    for (var j = 0; j < job.source.length; j++) {
      elements.push({ group: "edges", data: { id: "e" + j, source: "n" + job.source[j], target: "n" + job.target[j] } });
    }
    var graph = cytoscape({
      headless: true, styleEnabled: true, elements: elements,
      style: [{ selector: "node", style: { width: "data(w)", height: "data(h)" } }]
    });
    var options = job.options;
    options.animate = false;
    options.fit = false;
    if (job.root >= 0) options.roots = graph.getElementById("n" + job.root);
    var layout = graph.layout(options);
    layout.one("layoutstop", function () {
      var graphNodes = graph.nodes();
      var positions = new Float64Array(2 * job.count);
      for (var k = 0; k < job.count; k++) {
        var p = graphNodes[k].position();
        positions[2 * k] = p.x;
        positions[2 * k + 1] = p.y;
      }
      graph.destroy();
      answer(job, positions);
    });
    layout.run();
  }

  // Places a tree (the edges are its parent-child links) from the leaves up:
  // the children of a node lie on a sunflower spiral around it, the larger
  // subtrees nearer the middle, spaced by the largest child's extent. The
  // nodes without a parent are the children of one virtual top node.
  function treePositions(job) {
    var count = job.count;
    var top = count;
    var parent = new Int32Array(count + 1).fill(-1);
    var children = [];
    for (var i = 0; i <= count; i++) children.push([]);
    for (var j = 0; j < job.source.length; j++) {
      var from = job.source[j];
      var to = job.target[j];
      if (parent[to] >= 0 || to === from) continue;
      parent[to] = from;
      children[from].push(to);
    }
    for (i = 0; i < count; i++) {
      if (parent[i] < 0) {
        parent[i] = top;
        children[top].push(i);
      }
    }
    var offsetX = new Float64Array(count + 1);
    var offsetY = new Float64Array(count + 1);
    var radius = new Float64Array(count + 1);
    var golden = Math.PI * (3 - Math.sqrt(5));
    // Parents before children (a walk without recursion); a cycle of
    // parent links is never reached from the top and keeps its offsets 0.
    var order = [top];
    for (var q = 0; q < order.length; q++) {
      for (var c = 0; c < children[order[q]].length; c++) order.push(children[order[q]][c]);
    }
    for (var o = order.length - 1; o >= 0; o--) {
      var node = order[o];
      var kids = children[node];
      var own = node === top ? 0 : Math.max(job.w[node], job.h[node] + job.labelRoom) / 2;
      if (kids.length === 0) {
        radius[node] = own;
        continue;
      }
      kids.sort(function (x, y) { return radius[y] - radius[x] || x - y; });
      var spacing = 2 * radius[kids[0]] + 12;
      var outer = own;
      for (var k = 0; k < kids.length; k++) {
        var r = spacing * 0.6 * Math.sqrt(k + 1.5);
        offsetX[kids[k]] = r * Math.cos(k * golden);
        offsetY[kids[k]] = r * Math.sin(k * golden);
        outer = Math.max(outer, r + radius[kids[k]]);
      }
      radius[node] = outer;
    }
    var x = new Float64Array(count + 1);
    var y = new Float64Array(count + 1);
    var positions = new Float64Array(2 * count);
    for (o = 1; o < order.length; o++) {
      node = order[o];
      x[node] = x[parent[node]] + offsetX[node];
      y[node] = y[parent[node]] + offsetY[node];
      positions[2 * node] = x[node];
      positions[2 * node + 1] = y[node];
    }
    return positions;
  }

  // Spreads a dense draft evenly over a disc with room for every node and
  // its label: each node keeps its direction from the centre and its rank by
  // distance, and the k-th nearest gets the radius that leaves equal area
  // to every node. Spectral drafts pack most nodes into a small core, which
  // scaling alone would leave overprinted.
  function evenOut(pos, w, h, labelRoom) {
    var count = w.length;
    if (count < 2) return;
    var midX = 0, midY = 0, need = 0;
    for (var i = 0; i < count; i++) {
      midX += pos[2 * i] / count;
      midY += pos[2 * i + 1] / count;
      need += (w[i] + 28) * (h[i] + labelRoom + 28);
    }
    var radius = Math.sqrt(need / Math.PI);
    var order = new Array(count);
    var dist = new Float64Array(count);
    for (i = 0; i < count; i++) {
      order[i] = i;
      dist[i] = Math.hypot(pos[2 * i] - midX, pos[2 * i + 1] - midY);
    }
    order.sort(function (a, b) { return dist[a] - dist[b] || a - b; });
    for (var k = 0; k < count; k++) {
      var n = order[k];
      var angle = dist[n] > 0 ? Math.atan2(pos[2 * n + 1] - midY, pos[2 * n] - midX) : k * 2.399963;
      var r = radius * Math.sqrt((k + 0.5) / count);
      pos[2 * n] = midX + r * Math.cos(angle);
      pos[2 * n + 1] = midY + r * Math.sin(angle);
    }
  }

  // Pushes overlapping nodes apart, each pair along the axis where they
  // overlap least, until none overlap or the passes run out. The nodes are
  // bucketed in a grid of cells as large as the largest node, so a pass
  // costs time linear in the number of nodes.
  function spreadApart(pos, w, h, labelRoom) {
    var count = w.length;
    var gap = 6;
    var cell = 1;
    for (var i = 0; i < count; i++) cell = Math.max(cell, w[i] + gap, h[i] + labelRoom + gap);
    for (var pass = 0; pass < 200; pass++) {
      var buckets = new Map();
      for (i = 0; i < count; i++) {
        var key = cellKey(Math.floor(pos[2 * i] / cell), Math.floor(pos[2 * i + 1] / cell));
        var bucket = buckets.get(key);
        if (bucket) bucket.push(i); else buckets.set(key, [i]);
      }
      var moved = 0;
      for (i = 0; i < count; i++) {
        var cx = Math.floor(pos[2 * i] / cell);
        var cy = Math.floor(pos[2 * i + 1] / cell);
        for (var dx = -1; dx <= 1; dx++) {
          for (var dy = -1; dy <= 1; dy++) {
            var others = buckets.get(cellKey(cx + dx, cy + dy));
            if (!others) continue;
            for (var o = 0; o < others.length; o++) {
              var j = others[o];
              if (j <= i) continue;
              if (pushPair(pos, w, h, labelRoom, gap, i, j)) moved += 1;
            }
          }
        }
      }
      if (moved === 0) return;
    }
    placeLeftovers(pos, w, h, labelRoom, gap, cell);
  }

  // Where pushing did not free every node, a node that still overlaps moves
  // to the nearest free place on rings around it.
  function placeLeftovers(pos, w, h, labelRoom, gap, cell) {
    var count = w.length;
    var buckets = new Map();
    var keyOf = function (x, y) { return cellKey(Math.floor(x / cell), Math.floor(y / cell)); };
    for (var i = 0; i < count; i++) {
      var key = keyOf(pos[2 * i], pos[2 * i + 1]);
      var bucket = buckets.get(key);
      if (bucket) bucket.push(i); else buckets.set(key, [i]);
    }
    var clashes = function (i, x, y) {
      var cx = Math.floor(x / cell);
      var cy = Math.floor(y / cell);
      for (var dx = -1; dx <= 1; dx++) {
        for (var dy = -1; dy <= 1; dy++) {
          var others = buckets.get(cellKey(cx + dx, cy + dy));
          if (!others) continue;
          for (var o = 0; o < others.length; o++) {
            var j = others[o];
            if (j === i) continue;
            if (Math.abs(pos[2 * j] - x) < (w[i] + w[j]) / 2 + gap &&
                Math.abs(pos[2 * j + 1] - y) < (h[i] + h[j]) / 2 + labelRoom + gap) return true;
          }
        }
      }
      return false;
    };
    var step = cell / 2;
    for (i = 0; i < count; i++) {
      var x = pos[2 * i];
      var y = pos[2 * i + 1];
      if (!clashes(i, x, y)) continue;
      var from = buckets.get(keyOf(x, y));
      from.splice(from.indexOf(i), 1);
      var found = false;
      for (var ring = 1; ring <= 400 && !found; ring++) {
        for (var k = 0; k < 8 * ring && !found; k++) {
          var side = Math.floor(k / (2 * ring));
          var along = (k % (2 * ring)) - ring;
          var ox = side === 0 ? along : side === 1 ? ring : side === 2 ? -along : -ring;
          var oy = side === 0 ? -ring : side === 1 ? along : side === 2 ? ring : -along;
          if (!clashes(i, x + ox * step, y + oy * step)) {
            x += ox * step;
            y += oy * step;
            found = true;
          }
        }
      }
      pos[2 * i] = x;
      pos[2 * i + 1] = y;
      var to = keyOf(x, y);
      var target = buckets.get(to);
      if (target) target.push(i); else buckets.set(to, [i]);
    }
  }

  function cellKey(cx, cy) {
    return cx * 1048576 + cy;
  }

  function pushPair(pos, w, h, labelRoom, gap, i, j) {
    var dx = pos[2 * j] - pos[2 * i];
    var dy = pos[2 * j + 1] - pos[2 * i + 1];
    var overlapX = (w[i] + w[j]) / 2 + gap - Math.abs(dx);
    var overlapY = (h[i] + h[j]) / 2 + labelRoom + gap - Math.abs(dy);
    if (overlapX <= 0 || overlapY <= 0) return false;
    if (overlapX < overlapY) {
      var sx = dx > 0 || (dx === 0 && (i + j) % 2 === 0) ? 1 : -1;
      pos[2 * i] -= sx * overlapX * 0.55;
      pos[2 * j] += sx * overlapX * 0.55;
    } else {
      var sy = dy > 0 || (dy === 0 && (i + j) % 2 === 0) ? 1 : -1;
      pos[2 * i + 1] -= sy * overlapY * 0.55;
      pos[2 * j + 1] += sy * overlapY * 0.55;
    }
    return true;
  }
}

// ---- running layouts

function canUseWorker(name) {
  return WORKER_LAYOUTS[name] === true && workersPossible();
}

function runLayout(name) {
  if (!cy) {
    pendingLayout = name;
    return;
  }
  layoutTicket += 1;
  if (currentLayout) currentLayout.stop();
  if (canUseWorker(name)) {
    showGraphStatus("Laying out " + cy.nodes().length + " nodes\u2026");
    currentLayout = new LayoutJob(layoutOptions(name, false));
    currentLayout.run();
    return;
  }
  mountGraph();
  try {
    currentLayout = cy.layout(layoutOptions(name, true));
    currentLayout.run();
  } catch (err) {
    console.warn("quarn: layout " + name + " failed, using cose", err);
    if (canUseWorker("cose")) {
      currentLayout = new LayoutJob(layoutOptions("cose", false));
    } else {
      currentLayout = cy.layout({ name: "cose", animate: true, fit: true });
    }
    currentLayout.run();
  }
}

// Start-up layouts wait until the body that the reader is loading has
// arrived; a later layout request replaces a waiting one. Before the graph
// exists the request is kept for it.
function scheduleLayout(name) {
  if (!cy) {
    pendingLayout = name;
    return;
  }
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

// listed is the id set of the current listing, taken once per pass.
function nodeShown(graphNode, listed) {
  var n = conceptPageNode(graphNode);
  return !n || (listed.has(n.id) && (!clusterMode || expandedDirs.has(n.dir || "")));
}

// Only nodes whose visibility changes are touched; a node remembers what it
// was last given.
function updateNodeDisplay(graphNode, listed) {
  var shown = nodeShown(graphNode, listed);
  var was = graphNode.scratch("quarnShown");
  if ((was === undefined ? true : was) === shown) return;
  graphNode.scratch("quarnShown", shown);
  graphNode.style("display", shown ? "element" : "none");
}

var visibilityTicket = 0;
var VISIBILITY_PAUSE_MS = 300;

// Shows or hides the concept nodes of the graph by the filter, and in
// cluster mode also by whether their directory is expanded. On a large
// graph this runs in slices after the navigator has been redrawn, and a
// newer change restarts it, so that typing never waits for the graph.
function applyNodeVisibility() {
  if (!cy) return;
  visibilityTicket += 1;
  var all = cy.nodes();
  if (all.length <= DEFERRED_VISIBILITY_NODES) {
    var listed = currentListing().ids;
    cy.batch(function () { all.forEach(function (node) { updateNodeDisplay(node, listed); }); });
    return;
  }
  var ticket = visibilityTicket;
  var start = 0;
  var delay = VISIBILITY_PAUSE_MS;
  var slice = function () {
    if (ticket !== visibilityTicket || !cy) return;
    var end = Math.min(start + 5000, all.length);
    var listed = currentListing().ids;
    cy.batch(function () {
      for (var i = start; i < end; i++) updateNodeDisplay(all[i], listed);
    });
    start = end;
    if (start < all.length) setTimeout(slice, 0);
  };
  setTimeout(slice, delay);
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
    cy.add(withStartPositions(on ? erElements() : baseElements()));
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
  return fuzzyScoreLower(String(query).toLowerCase(), String(text).toLowerCase());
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

// The search index: concepts in id order with their searched text lower-
// cased once. The matches of the last query are kept, since a query that
// extends it can only match a subset of them.
var searchIndex = null;
var lastScored = null;

function prepareSearchIndex() {
  if (searchIndex) return searchIndex;
  var sorted = conceptNodes.slice().sort(function (a, b) { return compareText(a.id, b.id); });
  searchIndex = { nodes: sorted, texts: sorted.map(function (n) { return searchText(n).toLowerCase(); }) };
  return searchIndex;
}

// fuzzyScore on a query and a text that are both lower-cased already.
function fuzzyScoreLower(query, text) {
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

function scoreQuery(query) {
  if (lastScored && lastScored.query === query) return lastScored;
  var index = prepareSearchIndex();
  var narrowing = lastScored !== null && lastScored.query !== "" && query.indexOf(lastScored.query) === 0;
  var candidates = narrowing ? lastScored.hits : null;
  var total = candidates ? candidates.length : index.texts.length;
  var hits = [];
  var scores = [];
  for (var k = 0; k < total; k++) {
    var i = candidates ? candidates[k] : k;
    var score = fuzzyScoreLower(query, index.texts[i]);
    if (score >= 0) {
      hits.push(i);
      scores.push(score);
    }
  }
  lastScored = { query: query, hits: hits, scores: scores };
  return lastScored;
}

// The concepts of the navigator list in order: by score, highest first, ties
// by id (a bucket per score keeps the id order), or by id without a query.
function listedConcepts() {
  var query = searchQuery().toLowerCase();
  var index = prepareSearchIndex();
  if (query === "") return index.nodes.filter(passesTypeFilter);
  var scored = scoreQuery(query);
  var buckets = [];
  for (var k = 0; k < scored.hits.length; k++) {
    var n = index.nodes[scored.hits[k]];
    if (!passesTypeFilter(n)) continue;
    var score = scored.scores[k];
    (buckets[score] || (buckets[score] = [])).push(n);
  }
  var listed = [];
  for (var s = buckets.length - 1; s >= 0; s--) {
    if (buckets[s]) listed.push.apply(listed, buckets[s]);
  }
  return listed;
}

// The listing for the current query and type filter, computed once for both
// the navigator and the graph's visibility.
var listing = null;

function currentListing() {
  var key = searchQuery() + "\u0000" + Array.from(active).sort(compareText).join("\u0000");
  if (listing && listing.key === key) return listing;
  var listed = listedConcepts();
  var ids = new Set();
  listed.forEach(function (n) { ids.add(n.id); });
  listing = { key: key, nodes: listed, ids: ids };
  return listing;
}

// The entries of the navigator list; a long list is drawn as a window of
// rows around the scrolled position, each placed at its own offset.
var treeRows = [];
var treeVirtual = false;
var rowHeight = 0;

function treeEntry(n, index) {
  var entry = document.createElement("li");
  entry.textContent = n.id;
  entry.setAttribute("data-id", n.id);
  entry.setAttribute("role", "option");
  if (n.description) entry.title = n.description;
  if (n.id === selectedId) entry.classList.add("selected");
  if (index === keyboardMark) entry.classList.add("kbd");
  if (treeVirtual) entry.style.top = (index * rowHeight) + "px";
  return entry;
}

function measureRowHeight(tree) {
  if (rowHeight > 0) return rowHeight;
  var probe = document.createElement("li");
  probe.textContent = "x";
  tree.replaceChildren(probe);
  var height = probe.getBoundingClientRect().height;
  tree.replaceChildren();
  if (height > 0) rowHeight = height;
  return height > 0 ? height : 22;
}

// Offset of the list's top inside the navigator's scrolled content.
function treeOffset() {
  var nav = byId("nav");
  return byId("tree").getBoundingClientRect().top - nav.getBoundingClientRect().top + nav.scrollTop;
}

function drawTreeWindow() {
  var tree = byId("tree");
  var nav = byId("nav");
  var height = measureRowHeight(tree);
  if (rowHeight === 0) rowHeight = height;
  tree.style.height = (treeRows.length * rowHeight) + "px";
  var top = nav.scrollTop - treeOffset();
  var view = nav.clientHeight || window.innerHeight;
  var first = Math.max(0, Math.floor(top / rowHeight) - 20);
  var last = Math.min(treeRows.length, Math.ceil((top + view) / rowHeight) + 20);
  var entries = document.createDocumentFragment();
  for (var i = first; i < last; i++) entries.appendChild(treeEntry(treeRows[i], i));
  tree.replaceChildren(entries);
}

function renderTree() {
  var tree = byId("tree");
  treeRows = currentListing().nodes;
  keyboardMark = -1;
  treeVirtual = treeRows.length > VIRTUAL_LIST_ROWS;
  tree.classList.toggle("virtual", treeVirtual);
  if (treeVirtual) {
    drawTreeWindow();
    return;
  }
  tree.style.height = "";
  var entries = document.createDocumentFragment();
  treeRows.forEach(function (n, i) { entries.appendChild(treeEntry(n, i)); });
  tree.replaceChildren(entries);
}

function applyFilter() {
  renderTree();
  writeHash();
  applyNodeVisibility();
}

// Scrolls the navigator so that the row of that index is in view.
function scrollRowIntoView(index) {
  var nav = byId("nav");
  var top = treeOffset() + index * rowHeight;
  if (top < nav.scrollTop) nav.scrollTop = top;
  else if (top + rowHeight > nav.scrollTop + nav.clientHeight) nav.scrollTop = top + rowHeight - nav.clientHeight;
}

function markEntry(index) {
  keyboardMark = index;
  if (treeVirtual) {
    scrollRowIntoView(index);
    drawTreeWindow();
    return;
  }
  var entries = byId("tree").children;
  for (var i = 0; i < entries.length; i++) entries[i].classList.toggle("kbd", i === index);
  entries[index].scrollIntoView({ block: "nearest" });
}

function onSearchKey(event) {
  var count = treeRows.length;
  if (count === 0) return;
  if (event.key === "ArrowDown") {
    event.preventDefault();
    markEntry(Math.min(keyboardMark + 1, count - 1));
  } else if (event.key === "ArrowUp") {
    event.preventDefault();
    markEntry(keyboardMark <= 0 ? 0 : keyboardMark - 1);
  } else if (event.key === "Enter" && keyboardMark >= 0 && keyboardMark < count) {
    select(treeRows[keyboardMark].id);
  }
}

function markSelectedEntry(id) {
  if (treeVirtual) {
    for (var k = 0; k < treeRows.length; k++) {
      if (treeRows[k].id === id) {
        scrollRowIntoView(k);
        break;
      }
    }
    drawTreeWindow();
    return;
  }
  var entries = byId("tree").children;
  for (var i = 0; i < entries.length; i++) {
    var isSelected = entries[i].getAttribute("data-id") === id;
    entries[i].classList.toggle("selected", isSelected);
    if (isSelected) entries[i].scrollIntoView({ block: "nearest" });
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
      bringIntoView(graphNode);
    }
  }
  markSelectedEntry(id);
  fillReader(id);
  writeHash();
}

// Centres the node; on a graph zoomed out too far to read its labels it
// also zooms in to where they can be read.
function bringIntoView(graphNode) {
  if (!graphMounted()) return;
  var target = { center: { eles: graphNode } };
  if (cy.zoom() < READABLE_ZOOM) target.zoom = Math.min(cy.maxZoom(), READABLE_ZOOM);
  cy.animate(target, { duration: 200 });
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

// In a federated page every id starts with its bundle's key and ":". The
// documents link within their own bundle, so a link resolves under the
// linking concept's prefix: a link from the root of the bundle ("/x.md")
// and one climbing to it ("../x.md") stay inside the bundle.
function namespacePrefix(id) {
  var n = nodeById.get(id);
  var key = n && typeof n.bundle === "string" ? n.bundle : "";
  return key !== "" && id.indexOf(key + ":") === 0 ? key + ":" : "";
}

function resolveHref(sourceId, address) {
  var prefix = namespacePrefix(sourceId);
  var source = sourceId.slice(prefix.length);
  var path = String(address).split("#")[0].split("?")[0];
  if (path.charAt(0) === "/") {
    path = path.slice(1);
  } else {
    path = source.slice(0, source.lastIndexOf("/") + 1) + path;
  }
  var kept = [];
  path.split("/").forEach(function (segment) {
    if (segment === "" || segment === ".") return;
    if (segment === "..") kept.pop(); else kept.push(segment);
  });
  return prefix + kept.join("/").replace(/\.md$/, "");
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

// Nodes start on a grid, so that a large graph is not drawn as one heap at
// the origin while its first layout is computed.
function withStartPositions(list) {
  var count = 0;
  list.forEach(function (el) { if (el.group === "nodes") count += 1; });
  var columns = Math.max(1, Math.ceil(Math.sqrt(count)));
  var i = 0;
  list.forEach(function (el) {
    if (el.group !== "nodes") return;
    el.position = { x: (i % columns) * 60, y: Math.floor(i / columns) * 60 };
    i += 1;
  });
  return list;
}

// Elements added to a graph that already exists cost a fraction of what
// the same elements cost when given to its constructor.
var GRAPH_CHUNK = 2000;

// A large graph is built without a container: drawing it before its first
// layout only costs time (every frame draws every element), so it is put
// into the pane when the first positions arrive.
function createGraph() {
  var large = nodes.length > LARGE_GRAPH_NODES;
  var options = {
    style: fullStyle(),
    minZoom: 0.1,
    maxZoom: 4,
    // Large graphs pan and zoom from a cached picture of the graph, without
    // edges and labels while the view moves.
    textureOnViewport: large,
    hideEdgesOnViewport: large,
    hideLabelsOnViewport: large,
    motionBlur: false,
    pixelRatio: large ? 1 : "auto"
  };
  if (large) {
    options.headless = true;
    options.styleEnabled = true;
  } else {
    options.container = byId("graph");
  }
  return cytoscape(options);
}

function graphMounted() {
  return cy !== null && cy.container() !== null && cy.container() !== undefined;
}

function mountGraph() {
  if (!cy || graphMounted()) return;
  var note = byId("graph-status");
  if (note) note.remove();
  cy.mount(byId("graph"));
  // Mounting restores the style the graph was created with.
  if (restyledUnmounted) styleGraph();
  restyledUnmounted = false;
}

function drawGraph(fit, padding) {
  mountGraph();
  if (fit) cy.fit(undefined, padding);
}

// The first drawing of a graph this large keeps the page from answering
// for a long while (every element is measured and drawn once), so the pane
// asks first; the navigator and the reader never wait for it.
function offerDrawing(fit, padding) {
  var note = byId("graph-status");
  if (!note) {
    showGraphStatus("");
    note = byId("graph-status");
  }
  note.replaceChildren(document.createTextNode("The graph of " + cy.nodes().length +
    " nodes is laid out. Drawing it keeps the page busy for a while. "));
  var button = element("button", "", "Draw the graph");
  button.type = "button";
  button.id = "draw-graph";
  button.addEventListener("click", function () { drawGraph(fit, padding); });
  note.appendChild(button);
}

function showGraphStatus(text) {
  if (graphMounted() || byId("graph-status")) return;
  var note = element("div", "graph-status", text);
  note.id = "graph-status";
  note.setAttribute("role", "status");
  byId("graph").appendChild(note);
}

// Adds the elements a chunk at a time, each chunk its own task, so that the
// page answers input while a large graph is being built; then calls done.
function addInChunks(graph, list, done) {
  var start = 0;
  var step = function () {
    var end = Math.min(start + GRAPH_CHUNK, list.length);
    graph.add(list.slice(start, end));
    start = end;
    if (start < list.length) setTimeout(step, 0); else done();
  };
  step();
}

// The pane tells in words why it stays empty; the navigator and the reader
// do not need the graph library.
function showGraphUnavailable() {
  console.warn("quarn: the graph library did not load; the graph stays empty");
  var note = element("div", "graph-unavailable");
  note.setAttribute("role", "status");
  note.appendChild(element("p", "", "The graph library did not load, so the graph cannot be drawn. " +
    "The navigator and the reader work without it."));
  note.appendChild(element("p", "", "Without network access to the library, render the page with -offline: " +
    "the library is then written into the page itself."));
  byId("graph").appendChild(note);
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
}

function wireNavigator() {
  buildFilters();
  byId("search").addEventListener("input", applyFilter);
  byId("search").addEventListener("keydown", onSearchKey);
  byId("tree").addEventListener("click", function (event) {
    var entry = event.target.closest("li[data-id]");
    if (entry) select(entry.getAttribute("data-id"));
  });
  byId("nav").addEventListener("scroll", function () { if (treeVirtual) drawTreeWindow(); }, { passive: true });
  renderTree();
  window.addEventListener("hashchange", function () { applyState(readHash()); });
  applyState(readHash());
}

// Builds the graph once the navigator and the reader have been drawn, then
// brings it up to the state that they and the permalink already hold. The
// page sees the graph as `cy` once all its elements are in.
var graphBuilding = false;

function buildGraph() {
  if (cy || graphBuilding) return;
  graphBuilding = true;
  var graph = createGraph();
  addInChunks(graph, withStartPositions(baseElements()), function () {
    graphBuilding = false;
    cy = graph;
    window.cy = cy;
    graphReady();
  });
}

function graphReady() {
  cy.on("tap", "node", function (event) { onNodeTap(event.target); });
  applyEdgeVisibility();
  applyNodeVisibility();
  if (selectedId !== null) {
    var graphNode = cy.getElementById(selectedId);
    if (graphNode.nonempty()) {
      graphNode.addClass("selected");
      applySpotlight();
    }
  }
  var name = pendingLayout !== null ? pendingLayout : selectedLayout();
  pendingLayout = null;
  scheduleLayout(name);
}

function buildGraphSoon() {
  var started = false;
  var start = function () {
    if (started) return;
    started = true;
    buildGraph();
  };
  if (typeof requestAnimationFrame === "function") {
    requestAnimationFrame(function () { setTimeout(start, 0); });
  }
  // A page in a background tab gets no animation frames.
  setTimeout(start, 100);
}

var cy = null;
applyTheme(initialTheme());
var graphLibrary = typeof cytoscape === "function";
if (graphLibrary) {
  addLegend();
  warmWorker();
} else {
  showGraphUnavailable();
}
wireControls();
wireNavigator();
if (graphLibrary) buildGraphSoon();
