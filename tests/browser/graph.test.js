// The graph view of a real rendered page: elements, styling, legend,
// spotlight, tracing, ER and cluster modes, overlays, export, panes, keys.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { fileUrl, browserSession } = require("./harness");

const SUITE = { timeout: 240000 };
const TIMEOUT = { timeout: 30000 };

describe("graph view", SUITE, () => {
  const session = browserSession();
  let pageFile;
  let page;

  before(() => {
    pageFile = session.render("shop");
  });

  async function fresh(hash = "") {
    page = await session.reopen(fileUrl(pageFile, hash));
    return page;
  }

  // Returns nothing: a collection would be serialised back to the test.
  const tap = (id) => page.evaluate((nodeId) => { cy.getElementById(nodeId).emit("tap"); }, id);
  const classed = (cls) => page.evaluate((c) => cy.nodes("." + c).map((n) => n.id()).sort(), cls);

  it("builds the graph from the data island, first of duplicate ids kept", TIMEOUT, async () => {
    await fresh();
    const graph = await page.evaluate(() => ({
      nodes: cy.nodes().map((n) => n.id() + ":" + n.data("kind")),
      edges: cy.edges().length,
      minZoom: cy.minZoom(),
      maxZoom: cy.maxZoom(),
      isWindowCy: window.cy === cy,
    }));
    // b is both a concept and a directory: the concept, which comes first, is drawn.
    assert.ok(graph.nodes.includes("b:concept"));
    assert.ok(!graph.nodes.includes("b:directory"));
    assert.equal(graph.nodes.length, 12);
    // 17 page edges, of which the second containment edge root -> b repeats an id.
    assert.equal(graph.edges, 16);
    assert.equal(graph.minZoom, 0.1);
    assert.equal(graph.maxZoom, 4);
    assert.ok(graph.isWindowCy);
  });

  it("sizes nodes by degree and colours them by kind and type", TIMEOUT, async () => {
    const style = await page.evaluate(() => {
      const n = (id) => cy.getElementById(id);
      return {
        leafWidth: n("notes").width(),
        ordersDegree: n("tables/orders").data("degree"),
        ordersWidth: n("tables/orders").width(),
        root: n("__root__").style("background-color"),
        rootShape: n("__root__").style("shape"),
        dir: n("tables").style("background-color"),
        csv: n("tables/orders").style("background-color"),
        guide: n("shared/ids").style("background-color"),
        report: n("guides/customer_orders").style("background-color"),
        untyped: n("notes").style("background-color"),
        containment: cy.edges('[kind = "containment"]').first().style("line-style"),
        references: cy.getElementById("tables/orders|tables/customers|crosslink|references|").style("line-color"),
        seeAlsoArrow: cy.getElementById("tables/customers|tables/orders|crosslink|see-also|").style("target-arrow-shape"),
      };
    });
    assert.equal(style.leafWidth, 14);
    assert.equal(style.ordersDegree, 6);
    assert.ok(Math.abs(style.ordersWidth - (14 + (30 * 5) / 11)) < 1e-9);
    assert.equal(style.root, "rgb(179,184,194)");
    assert.equal(style.rootShape, "round-rectangle");
    assert.equal(style.dir, "rgb(138,148,166)");
    // Types in page order: Guide (b/c), Report, CSV File.
    assert.equal(style.guide, "rgb(79,134,198)");
    assert.equal(style.report, "rgb(63,174,107)");
    assert.equal(style.csv, "rgb(198,134,79)");
    assert.equal(style.untyped, "rgb(79,134,198)");
    assert.equal(style.containment, "dashed");
    assert.equal(style.references, "rgb(198,79,134)");
    assert.equal(style.seeAlsoArrow, "vee");
  });

  it("legend boxes hide their edges; relation boxes go into the permalink", TIMEOUT, async () => {
    const labels = await page.$$eval("#legend label", (ls) => ls.map((l) => [l.querySelector("input").id, l.textContent]));
    assert.deepEqual(labels, [
      ["show-cont", "structure"],
      ["show-rel-generic", "cross-links"],
      ["show-rel-references", "references"],
      ["show-rel-see-also", "see-also"],
    ]);
    const hiddenEdges = () => page.evaluate(() => cy.edges(".hidden").map((e) => e.id()).sort());
    await page.uncheck("#show-rel-references");
    assert.deepEqual(await hiddenEdges(), [
      "tables/orders|shared/ids|crosslink|references|",
      "tables/orders|tables/customers|crosslink|references|",
    ]);
    await page.uncheck("#show-rel-generic");
    assert.match(await page.evaluate(() => location.hash), /&h=_generic%2Creferences$/);
    await page.check("#show-rel-references");
    await page.check("#show-rel-generic");
    assert.doesNotMatch(await page.evaluate(() => location.hash), /h=/);
    const before = await page.evaluate(() => location.hash);
    await page.uncheck("#show-cont");
    assert.equal((await hiddenEdges()).length, 11);
    assert.equal(await page.evaluate(() => cy.getElementById("tables").visible()), true);
    assert.equal(await page.evaluate(() => location.hash), before, "structure box leaves the permalink alone");
    await page.check("#show-cont");
    assert.deepEqual(await hiddenEdges(), []);
  });

  it("spotlights the selection by hops", TIMEOUT, async () => {
    await fresh();
    const cases = [
      ["0", ["shared/ids"]],
      ["1", ["shared", "shared/ids", "tables/orders"]],
      ["2", ["__root__", "guides/customer_orders", "shared", "shared/ids", "tables", "tables/customers", "tables/orders"]],
      ["x", ["shared", "shared/ids", "tables/orders"]],
    ];
    await tap("shared/ids");
    for (const [hops, lit] of cases) {
      await page.fill("#hops", hops === "x" ? "" : hops);
      const undimmed = await page.evaluate(() => cy.nodes().not(".dim").map((n) => n.id()).sort());
      assert.deepEqual(undimmed, lit, "hops " + hops);
    }
    assert.deepEqual(await classed("selected"), ["shared/ids"]);
  });

  it("traces a shortest path between two tapped nodes without changing the selection", TIMEOUT, async () => {
    await fresh();
    await tap("notes");
    await page.click("#trace");
    assert.equal(await page.textContent("#trace"), "Trace: pick A");
    assert.ok(await page.$eval("#trace", (b) => b.classList.contains("active")));
    await tap("b/c");
    assert.equal(await page.textContent("#trace"), "Trace: pick B");
    await tap("tables/customers");
    assert.equal(await page.textContent("#trace"), "Trace");
    assert.ok(!(await page.$eval("#trace", (b) => b.classList.contains("active"))));
    assert.deepEqual(await classed("traced"), ["__root__", "b", "b/c", "tables", "tables/customers"]);
    const state = await page.evaluate(() => ({
      tracedEdges: cy.edges(".traced").length,
      tracedColor: cy.edges(".traced").first().style("line-color"),
      undimmed: cy.nodes().not(".dim").length,
      selected: cy.nodes(".selected").map((n) => n.id()),
      reader: document.querySelector("#reader h1")?.textContent,
    }));
    assert.equal(state.tracedEdges, 4);
    assert.equal(state.tracedColor, "rgb(79,134,198)");
    assert.equal(state.undimmed, 5);
    assert.deepEqual(state.selected, ["notes"]);
    assert.equal(state.reader, "notes");
  });

  it("ER mode draws tables with their columns and key edges, and back", TIMEOUT, async () => {
    await fresh();
    await page.check("#er-mode");
    const er = await page.evaluate(() => {
      const orders = cy.getElementById("tables/orders");
      const fk = cy.edges('[erfk = "1"]');
      return {
        kind: orders.data("kind"),
        label: orders.data("label"),
        shape: orders.style("shape"),
        fk: fk.map((e) => [e.id(), e.data("label"), e.style("target-arrow-shape"), e.style("source-arrow-shape")]),
        guideKind: cy.getElementById("shared/ids").data("kind"),
        nodes: cy.nodes().length,
      };
    });
    assert.equal(er.kind, "er-table");
    assert.equal(er.label, "Orders\nid : integer \u{1F511}\ncustomer_id : integer \u2197\nnote : string");
    assert.equal(er.shape, "round-rectangle");
    assert.deepEqual(er.fk, [["erfk|tables/orders|tables/customers|customer_id", "customer_id", "triangle-tee", "tee"]]);
    assert.equal(await page.evaluate(() => currentLayout.options.name), "dagre");
    assert.equal(er.guideKind, "concept");
    assert.equal(er.nodes, 12);
    await page.uncheck("#show-rel-references");
    assert.equal(await page.evaluate(() => cy.getElementById("erfk|tables/orders|tables/customers|customer_id").hasClass("hidden")), true);
    await page.uncheck("#er-mode");
    const base = await page.evaluate(() => ({
      kind: cy.getElementById("tables/orders").data("kind"),
      hiddenRefs: cy.edges('[relation = "references"]').filter((e) => e.hasClass("hidden")).length,
    }));
    assert.deepEqual(base, { kind: "concept", hiddenRefs: 2 });
    assert.equal(await page.evaluate(() => currentLayout.options.name), "fcose");
  });

  it("cluster mode shows directories and expands them on tap", TIMEOUT, async () => {
    await fresh();
    const shown = () => page.evaluate(() => cy.nodes().filter((n) => n.style("display") !== "none").map((n) => n.id()).sort());
    await page.check("#cluster");
    assert.deepEqual(await shown(), ["__root__", "guides", "shared", "tables"]);
    await tap("tables");
    assert.deepEqual(await shown(), ["__root__", "guides", "shared", "tables", "tables/customers", "tables/orders", "tables/products"]);
    await tap("__root__");
    assert.ok((await shown()).includes("notes"));
    await page.fill("#search", "cust");
    assert.deepEqual((await shown()).filter((id) => id.includes("/")), ["tables/customers"]);
    await tap("tables");
    assert.deepEqual((await shown()).filter((id) => id.includes("/")), []);
    await page.fill("#search", "");
    await page.uncheck("#cluster");
    assert.equal((await shown()).length, 12);
  });

  it("coverage overlay colours placeholder and enriched concepts", TIMEOUT, async () => {
    await fresh();
    const fills = () => page.evaluate(() => [cy.getElementById("tables/products").style("background-color"),
      cy.getElementById("tables/orders").style("background-color")]);
    const plain = await fills();
    await page.check("#coverage-overlay");
    assert.deepEqual(await fills(), ["rgb(217,83,79)", "rgb(63,174,107)"]);
    await page.uncheck("#coverage-overlay");
    assert.deepEqual(await fills(), plain);
  });

  it("theme: stored, restored after reload, and read by the graph style", TIMEOUT, async () => {
    await fresh();
    await page.selectOption("#theme", "dark");
    const dark = await page.evaluate(() => ({
      attr: document.documentElement.dataset.theme,
      stored: localStorage.getItem("quarn-theme"),
      label: cy.getElementById("notes").style("color"),
    }));
    assert.deepEqual(dark, { attr: "dark", stored: "dark", label: "rgb(230,234,240)" });
    await page.reload();
    await page.waitForFunction(() => typeof cy !== "undefined" && cy !== null);
    assert.equal(await page.$eval("#theme", (s) => s.value), "dark");
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "dark");
    await page.selectOption("#theme", "light");
    assert.equal(await page.evaluate(() => cy.getElementById("notes").style("color")), "rgb(28,36,48)");
    await page.evaluate(() => localStorage.removeItem("quarn-theme"));
  });

  it("works without local storage, keeping the page's theme", TIMEOUT, async () => {
    const denied = await session.open(fileUrl(pageFile), {
      init: () => {
        Object.defineProperty(window, "localStorage", { get() { throw new DOMException("denied", "SecurityError"); } });
      },
    });
    assert.equal(await denied.$eval("#theme", (s) => s.value), "system");
    await denied.selectOption("#theme", "dark");
    await denied.click('#tree li[data-id="notes"]');
    assert.equal(await denied.evaluate(() => document.documentElement.dataset.theme), "dark");
    assert.equal(await denied.textContent("#reader h1"), "notes");
    assert.deepEqual(denied.errors, []);
    await denied.close();
  });

  it("a mouse click on a drawn node selects it", TIMEOUT, async () => {
    await fresh("#l=grid");
    await page.waitForFunction(() => currentLayout !== null && currentLayout.options.name === "grid");
    await page.evaluate(() => new Promise((resolve) => {
      currentLayout.one("layoutstop", resolve);
      runLayout("grid");
    }));
    await page.waitForFunction(() => !cy.animated() && !cy.nodes().some((n) => n.animated()));
    const point = await page.evaluate(() => {
      const box = document.getElementById("graph").getBoundingClientRect();
      const pos = cy.getElementById("tables/customers").renderedPosition();
      return { x: box.left + pos.x, y: box.top + pos.y };
    });
    await page.mouse.click(point.x, point.y);
    await page.waitForFunction(() => document.querySelector("#reader h1")?.textContent === "Customers");
    assert.deepEqual(await page.evaluate(() => cy.nodes(".selected").map((n) => n.id())), ["tables/customers"]);
  });

  it("system theme follows the browser's dark preference", TIMEOUT, async () => {
    const dark = await session.open(fileUrl(pageFile), { colorScheme: "dark" });
    const seen = await dark.evaluate(() => ({
      theme: document.documentElement.dataset.theme,
      bg: getComputedStyle(document.body).backgroundColor,
      label: cy.getElementById("notes").style("color"),
    }));
    assert.deepEqual(seen, { theme: "system", bg: "rgb(17, 21, 27)", label: "rgb(230,234,240)" });
    await dark.close();
  });

  it("layout select runs the layout and rewrites the permalink", TIMEOUT, async () => {
    await fresh();
    await page.selectOption("#layout", "grid");
    assert.equal(await page.evaluate(() => location.hash), "#l=grid");
    await page.selectOption("#layout", "concentric");
    assert.equal(await page.evaluate(() => location.hash), "#l=concentric");
  });

  it("exports the graph as PNG and the displayed subgraph as JSON", TIMEOUT, async () => {
    await fresh();
    await page.fill("#search", "orders");
    const [json] = await Promise.all([page.waitForEvent("download"), page.click("#export-json")]);
    assert.equal(json.suggestedFilename(), "quarn-subgraph.json");
    const text = fs.readFileSync(await json.path(), "utf8");
    const sub = JSON.parse(text);
    assert.ok(text.startsWith('{\n  "nodes": ['));
    const ids = sub.nodes.map((n) => n.id).sort();
    assert.deepEqual(ids, ["__root__", "guides", "guides/customer_orders", "shared", "tables", "tables/orders"]);
    for (const e of sub.edges) assert.ok(ids.includes(e.source) && ids.includes(e.target));
    assert.ok(sub.edges.some((e) => e.id === "guides/customer_orders|tables/orders|crosslink||"));
    const [png] = await Promise.all([page.waitForEvent("download"), page.click("#export-png")]);
    assert.equal(png.suggestedFilename(), "quarn-graph.png");
    const bytes = fs.readFileSync(await png.path());
    assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47]);
  });

  it("pane toggles hide and show the panes; the reader takes the graph's width", TIMEOUT, async () => {
    await fresh();
    const width = (id) => page.$eval("#" + id, (el) => el.getBoundingClientRect().width);
    assert.equal(await width("reader"), 380);
    await page.click("#toggle-graph");
    assert.equal(await page.$eval("#graph", (el) => getComputedStyle(el).display), "none");
    assert.ok((await width("reader")) > 380);
    await page.click("#toggle-graph");
    await page.click("#toggle-nav");
    await page.click("#toggle-reader");
    const hidden = await page.$$eval("#panes > *", (els) => els.map((el) => el.id + ":" + el.classList.contains("hidden")));
    assert.deepEqual(hidden, ["nav:true", "graph:false", "reader:true"]);
  });

  it("runs every layout of the select, and cose for an unknown one", TIMEOUT, async () => {
    await fresh();
    const layouts = await page.$$eval("#layout option", (os) => os.map((o) => o.value));
    assert.deepEqual(layouts, ["fcose", "cola", "dagre", "breadthfirst", "concentric", "circle", "grid"]);
    for (const name of layouts) {
      const ran = await page.evaluate((n) => {
        runLayout(n);
        return currentLayout.options.name;
      }, name);
      assert.equal(ran, name);
    }
    const fallback = await session.open(fileUrl(pageFile, "#l=bogus"));
    await fallback.waitForFunction(() => typeof currentLayout !== "undefined" && currentLayout !== null);
    assert.equal(await fallback.evaluate(() => currentLayout.options.name), "cose");
    assert.ok(fallback.messages.some((w) => w.includes("layout bogus failed")));
    assert.deepEqual(fallback.errors, []);
    await fallback.close();
  });

  it("nine types: the palette starts over at the ninth", TIMEOUT, async () => {
    const palette = await session.open(fileUrl(session.render("palette")));
    const fills = await palette.evaluate(() => cy.nodes('[kind = "concept"]').map((n) => n.style("background-color")));
    assert.deepEqual(fills, ["rgb(79,134,198)", "rgb(63,174,107)", "rgb(198,134,79)", "rgb(155,89,182)",
      "rgb(224,85,110)", "rgb(26,188,156)", "rgb(224,142,63)", "rgb(127,140,141)", "rgb(79,134,198)"]);
    assert.deepEqual(palette.errors, []);
    await palette.close();
  });

  it("a bundle without concepts: the root alone, the structure box alone", TIMEOUT, async () => {
    const empty = await session.open(fileUrl(session.render("empty")));
    await empty.focus("#graph");
    await empty.keyboard.press("Enter");
    const seen = await empty.evaluate(() => ({
      nodes: cy.nodes().map((n) => n.id() + ":" + n.width()),
      edges: cy.edges().length,
      legend: [...document.querySelectorAll("#legend input")].map((i) => i.id),
      entries: document.querySelectorAll("#tree li").length,
      reader: document.getElementById("reader").textContent,
    }));
    assert.deepEqual(seen, { nodes: ["__root__:14"], edges: 0, legend: ["show-cont"], entries: 0, reader: "Select a concept." });
    assert.deepEqual(empty.errors, []);
    await empty.close();
  });

  it("arrow keys and Enter on the graph pane walk the neighbourhood", TIMEOUT, async () => {
    await fresh();
    const selected = () => page.evaluate(() => cy.nodes(".selected").map((n) => n.id()));
    await page.focus("#graph");
    await page.keyboard.press("Enter");
    assert.deepEqual(await selected(), ["b/c"], "first concept node");
    await page.keyboard.press("ArrowRight");
    assert.deepEqual(await selected(), ["b"]);
    await page.keyboard.press("ArrowLeft");
    assert.deepEqual(await selected(), ["__root__"]);
    await page.keyboard.press("ArrowRight");
    assert.deepEqual(await selected(), ["b"]);
    await page.keyboard.press("Escape");
    assert.deepEqual(await selected(), ["b"]);
    assert.deepEqual(page.errors, []);
  });
});
