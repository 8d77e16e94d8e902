// quarn viewer: graph, navigator and reader over the page's data island.
(function () {
  "use strict";
  var island = document.getElementById("quarn-data");
  var data = JSON.parse((island && island.textContent.trim()) || "{}");
  var nodes = data.nodes || [];
  var edges = data.edges || [];
  var docs = data.docs || {};
  var manifest = data.manifest || {};
  var cache = {};
  var selected = null;

  function esc(s) {
    return String(s).replace(/[&<>"']/g, function (c) {
      return { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" }[c];
    });
  }

  var root = document.documentElement;
  var themeSelect = document.getElementById("theme");
  function applyTheme(t) {
    root.setAttribute("data-theme", t);
    try { localStorage.setItem("quarn-theme", t); } catch (e) { /* storage refused */ }
    themeSelect.value = t;
  }
  var stored = null;
  try { stored = localStorage.getItem("quarn-theme"); } catch (e) { /* storage refused */ }
  applyTheme(stored || root.getAttribute("data-theme") || "system");
  themeSelect.addEventListener("change", function () { applyTheme(themeSelect.value); });

  var elements = [];
  nodes.forEach(function (n) {
    elements.push({ group: "nodes", data: { id: n.id, label: n.title, kind: n.kind, ntype: n.type || "",
      degree: n.degree || 1, coverage: n.coverage || "", diff: n.diff || "" } });
  });
  edges.forEach(function (e) {
    elements.push({ group: "edges", data: { id: [e.source, e.target, e.kind, e.relation || "", e.diff || ""].join("|"),
      source: e.source, target: e.target, kind: e.kind, relation: e.relation || "", diff: e.diff || "" } });
  });
  var cy = null;
  if (window.cytoscape) {
    cy = window.cytoscape({ container: document.getElementById("graph"), elements: elements,
      minZoom: 0.1, maxZoom: 4,
      style: [
        { selector: "node", style: { label: "data(label)", "font-size": 9 } },
        { selector: "edge[kind = 'crosslink']", style: { "curve-style": "bezier", "target-arrow-shape": "triangle" } },
        { selector: "edge[kind = 'containment']", style: { "line-style": "dashed" } },
        { selector: "node.selected", style: { "border-width": 3 } }
      ] });
    try { cy.layout({ name: "fcose", animate: false, fit: true, padding: 30 }).run(); }
    catch (e) { cy.layout({ name: "cose", fit: true }).run(); }
    cy.on("tap", "node", function (ev) { select(ev.target.id()); });
    window.cy = cy;
  }

  var reader = document.getElementById("reader");
  function header(id, d) {
    var facts = [d.type, (d.tags || []).join(", "), d.timestamp].filter(Boolean);
    return "<h1>" + esc(d.title) + "</h1>" +
      (facts.length ? '<div class="fm">' + esc(facts.join(" · ")) + "</div>" : "") +
      (d.description ? "<p>" + esc(d.description) + "</p>" : "") +
      (d.resource ? '<div class="fm">resource: <code>' + esc(d.resource) + "</code></div>" : "");
  }
  function load(path, done, fail) {
    var xhr = new XMLHttpRequest();
    xhr.open("GET", path);
    xhr.onload = function () {
      if (xhr.status === 200 || (xhr.status === 0 && xhr.responseText)) done(xhr.responseText); else fail();
    };
    xhr.onerror = fail;
    try { xhr.send(); } catch (e) { fail(); }
  }
  function select(id) {
    selected = id;
    if (cy) { cy.nodes().removeClass("selected"); cy.getElementById(id).addClass("selected"); }
    Array.prototype.forEach.call(document.querySelectorAll("#tree li"), function (li) {
      li.classList.toggle("selected", li.dataset.id === id);
    });
    var d = docs[id];
    if (!d) { reader.innerHTML = '<p class="empty">' + esc(id) + "</p>"; return; }
    var body = d.bodyHtml || cache[id];
    if (body) { reader.innerHTML = header(id, d) + body; return; }
    if (!manifest[id]) { reader.innerHTML = header(id, d); return; }
    reader.innerHTML = header(id, d) + '<p class="empty">Loading…</p>';
    load(manifest[id], function (html) {
      cache[id] = html;
      if (selected === id) reader.innerHTML = header(id, d) + html;
    }, function () {
      if (selected === id) {
        reader.innerHTML = header(id, d) +
          '<p class="empty">Body unavailable offline; serve the bundle over http to load it.</p>';
      }
    });
  }

  var tree = document.getElementById("tree");
  var search = document.getElementById("search");
  function renderTree() {
    var q = search.value.trim().toLowerCase();
    tree.innerHTML = "";
    nodes.filter(function (n) {
      return n.kind === "concept" && (!q || n.id.toLowerCase().indexOf(q) >= 0 ||
        String(n.title).toLowerCase().indexOf(q) >= 0);
    }).sort(function (a, b) { return a.id < b.id ? -1 : a.id > b.id ? 1 : 0; }).forEach(function (n) {
      var li = document.createElement("li");
      li.textContent = n.id;
      li.title = n.description || "";
      li.dataset.id = n.id;
      li.addEventListener("click", function () { select(n.id); });
      tree.appendChild(li);
    });
  }
  search.addEventListener("input", renderTree);
  renderTree();

  ["nav", "graph", "reader"].forEach(function (pane) {
    document.getElementById("toggle-" + pane).addEventListener("click", function () {
      document.getElementById(pane).classList.toggle("hidden");
      if (cy) cy.resize();
    });
  });
})();
