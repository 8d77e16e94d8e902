// A generated bundle of a few thousand randomly cross-linked concepts: the
// navigator and the reader work before the first layout has ended, layouts
// run in a worker on every kind of page (single file from file://, lazy over
// HTTP, libraries from a CDN), a newer layout replaces a running one, pages
// without workers still lay out, and a selection brings its node into view.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { fileUrl, writeRandomBundle, browserSession } = require("./harness");

const SUITE = { timeout: 600000 };
const TIMEOUT = { timeout: 120000 };
const VENDOR = path.join(__dirname, "..", "..", "skills", "quarn-viz", "assets", "vendor");

// Runs in the page before its scripts: records every worker the page starts,
// what it is asked and what it answers, and holds the answers back until
// __release() while __hold is set.
function watchWorkers(hold) {
  const Real = window.Worker;
  window.__workers = [];
  window.__hold = hold;
  window.__held = [];
  window.Worker = function (url, options) {
    const worker = new Real(url, options);
    const record = { url: String(url), posted: [], answers: [], terminated: false };
    window.__workers.push(record);
    const post = worker.postMessage.bind(worker);
    worker.postMessage = (message, transfer) => {
      record.posted.push({ ticket: message.ticket, name: message.options.name, count: message.count });
      post(message, transfer);
    };
    const terminate = worker.terminate.bind(worker);
    worker.terminate = () => {
      record.terminated = true;
      terminate();
    };
    let handler = null;
    Object.defineProperty(worker, "onmessage", { get: () => handler, set: (fn) => { handler = fn; } });
    worker.addEventListener("message", (event) => {
      const p = event.data.positions;
      record.answers.push({ ticket: event.data.ticket, first: p ? [p[0], p[1]] : null, error: event.data.error });
      const deliver = () => handler && handler.call(worker, event);
      if (window.__hold) window.__held.push(deliver); else deliver();
    });
    return worker;
  };
  window.__release = () => {
    window.__hold = false;
    window.__held.splice(0).forEach((deliver) => deliver());
  };
}

const layoutDone = (page) => page.waitForFunction(() => typeof currentLayout !== "undefined" && currentLayout !== null &&
  currentLayout.done === true && !cy.animated() && !cy.nodes().some((n) => n.animated()), null, { timeout: 90000 });

// The first node of the graph stands where the worker's answer put it.
const firstNodeAt = (page) => page.evaluate(() => {
  const p = cy.nodes()[0].position();
  return [p.x, p.y];
});

describe("large graphs and layout workers", SUITE, () => {
  const session = browserSession();
  let server;

  before(async () => {
    const bundle = writeRandomBundle(session.tempDir("quarn-random-"), 3000);
    server = await session.serve(path.dirname(session.render(bundle)));
  });

  // The page as it loads: these tests look at it before its graph is laid out.
  const open = (url, init, arg) => session.open(url, { init, arg, ready: null });

  it("navigator, search and reader work before the first layout has ended", TIMEOUT, async () => {
    const page = await open(server.base + "/index.html", watchWorkers, true);
    await page.waitForSelector("#tree li");
    await page.fill("#search", "table02345");
    await page.waitForFunction(() => document.querySelector("#tree li")?.getAttribute("data-id") === "area046/table02345");
    await page.click('#tree li[data-id="area046/table02345"]');
    await page.waitForSelector("#reader table");
    assert.equal(await page.textContent("#reader h1"), "Table 2345");
    assert.equal(await page.evaluate(() => location.hash), "#n=area046%2Ftable02345&l=fcose");
    const pending = await page.evaluate(() => ({
      ended: typeof currentLayout !== "undefined" && currentLayout !== null && currentLayout.done === true,
      answers: window.__workers.reduce((sum, w) => sum + w.answers.length, 0),
      held: window.__held.length,
    }));
    assert.equal(pending.ended, false, "the first layout has not ended");
    assert.equal(pending.answers, pending.held, "no worker answer has reached the page");
    await page.waitForFunction(() => window.__workers.some((w) => w.posted.length > 0), null, { timeout: 60000 });
    await page.evaluate(() => window.__release());
    await layoutDone(page);
    const seen = await page.evaluate(() => ({
      where: currentLayout.where,
      name: currentLayout.options.name,
      posted: window.__workers.flatMap((w) => w.posted),
      url: window.__workers[0].url,
      selected: cy.nodes(".selected").map((n) => n.id()),
    }));
    assert.equal(seen.where, "worker");
    assert.equal(seen.name, "fcose");
    assert.deepEqual(seen.posted.map((p) => [p.name, p.count]), [["fcose", 3061]]);
    assert.match(seen.url, /^blob:/);
    assert.deepEqual(seen.selected, ["area046/table02345"]);
    const answer = await page.evaluate(() => window.__workers.flatMap((w) => w.answers).pop().first);
    assert.deepEqual(await firstNodeAt(page), answer);
  });

  it("draws only the rows in view of a long list, marks and selects with the keyboard", TIMEOUT, async () => {
    const page = await open(server.base + "/index.html");
    await page.waitForSelector("#tree li");
    const list = await page.evaluate(() => ({
      drawn: document.querySelectorAll("#tree li").length,
      rows: treeRows.length,
      height: document.getElementById("tree").getBoundingClientRect().height,
      row: document.querySelector("#tree li").getBoundingClientRect().height,
    }));
    assert.equal(list.rows, 3000);
    assert.ok(list.drawn < 200, `${list.drawn} rows drawn`);
    assert.ok(Math.abs(list.height - 3000 * list.row) < 1, "the list keeps the height of all its rows");
    await page.evaluate(() => { const nav = document.getElementById("nav"); nav.scrollTop = nav.scrollHeight; });
    await page.waitForSelector('#tree li[data-id="area059/table02999"]');
    await page.fill("#search", "t");
    await page.focus("#search");
    for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowDown");
    const marked = await page.$$eval("#tree li.kbd", (lis) => lis.map((li) => li.getAttribute("data-id")));
    assert.deepEqual(marked, [await page.evaluate(() => treeRows[2].id)]);
    await page.keyboard.press("Enter");
    assert.equal(await page.evaluate(() => selectedId), marked[0]);
    assert.deepEqual(await page.$$eval("#tree li.selected", (lis) => lis.map((li) => li.getAttribute("data-id"))), marked);
  });

  it("selecting a concept brings its node into view, zoomed in to read it", TIMEOUT, async () => {
    const page = await open(server.base + "/index.html");
    await page.waitForFunction(() => typeof cy !== "undefined" && cy !== null);
    await layoutDone(page);
    const inView = (id) => page.evaluate((nodeId) => {
      const p = cy.getElementById(nodeId).renderedPosition();
      return p.x >= 0 && p.y >= 0 && p.x <= cy.width() && p.y <= cy.height();
    }, id);
    // The table placed farthest from the first one, so that it is out of
    // view wherever the layout put the two.
    const far = await page.evaluate(() => {
      const from = cy.getElementById("area000/table00000").position();
      let best = null;
      let most = -1;
      cy.nodes().forEach((n) => {
        if (!n.id().includes("/table")) return;
        const p = n.position();
        const d = (p.x - from.x) ** 2 + (p.y - from.y) ** 2;
        if (d > most) { most = d; best = n.id(); }
      });
      cy.zoom(3);
      cy.center(cy.getElementById("area000/table00000"));
      return best;
    });
    const row = `#tree li[data-id="${far}"]`;
    assert.equal(await inView(far), false);
    await page.fill("#search", far.split("/").pop());
    await page.click(row);
    await page.waitForFunction(() => !cy.animated());
    assert.equal(await inView(far), true);
    await page.evaluate(() => cy.fit());
    assert.ok(await page.evaluate(() => cy.zoom() < 1));
    await page.click(row);
    await page.waitForFunction(() => !cy.animated());
    assert.equal(await inView(far), true);
    assert.ok(await page.evaluate(() => cy.zoom() >= 1), "zoomed in to where labels are drawn");
  });
});

describe("layout workers on every kind of page", SUITE, () => {
  const session = browserSession();
  const open = (url, init, arg) => session.open(url, { init, arg });

  async function laidOutInWorker(page) {
    await layoutDone(page);
    const seen = await page.evaluate(() => ({
      where: currentLayout.where,
      workers: window.__workers.length,
      answers: window.__workers.flatMap((w) => w.answers),
    }));
    assert.equal(seen.where, "worker");
    assert.ok(seen.workers >= 1);
    assert.deepEqual(await firstNodeAt(page), seen.answers[seen.answers.length - 1].first);
  }

  it("a single-file page opened from file://", TIMEOUT, async () => {
    const page = await open(fileUrl(session.render("shop")), watchWorkers, false);
    await laidOutInWorker(page);
  });

  it("a page whose libraries come from the CDN, served here from loopback", TIMEOUT, async () => {
    const site = session.tempDir("quarn-cdn-");
    const html = fs.readFileSync(session.render("shop", [], { offline: false }), "utf8");
    const server = await session.serve(site);
    const sources = [...html.matchAll(/<script src="https:\/\/cdn\.jsdelivr\.net([^"]+)" integrity="sha384-[^"]+" crossorigin="anonymous">/g)]
      .map((m) => m[1]);
    assert.equal(sources.length, 8);
    for (const source of sources) {
      fs.mkdirSync(path.join(site, path.dirname(source)), { recursive: true });
      fs.copyFileSync(path.join(VENDOR, path.basename(source)), path.join(site, source));
    }
    fs.writeFileSync(path.join(site, "index.html"), html.replaceAll("https://cdn.jsdelivr.net/", server.base + "/"));
    const page = await open(server.base + "/index.html", watchWorkers, false);
    await laidOutInWorker(page);
    assert.equal(await page.evaluate(() => typeof cytoscape), "function");
  });

  it("a second layout request replaces the running one", TIMEOUT, async () => {
    const page = await open(fileUrl(session.render("shop")), watchWorkers, false);
    await layoutDone(page);
    await page.evaluate(() => { window.__hold = true; });
    const first = await page.evaluate(() => new Promise((resolve) => {
      runLayout("cola");
      const job = currentLayout;
      job.one("layoutstop", () => resolve({ done: job.done, where: job.where, current: currentLayout === job }));
      setTimeout(() => runLayout("dagre"), 0);
    }));
    assert.deepEqual(first, { done: true, where: "worker", current: true }, "the first layout stopped at the second request");
    await page.waitForFunction(() => window.__workers.flatMap((w) => w.posted).some((p) => p.name === "dagre"));
    await page.evaluate(() => window.__release());
    await layoutDone(page);
    const seen = await page.evaluate(() => ({
      name: currentLayout.options.name,
      colaWorkerTerminated: window.__workers.find((w) => w.posted.some((p) => p.name === "cola"))?.terminated,
      answers: window.__workers.find((w) => w.posted.some((p) => p.name === "dagre")).answers,
    }));
    assert.equal(seen.name, "dagre");
    assert.equal(seen.colaWorkerTerminated, true);
    assert.deepEqual(await firstNodeAt(page), seen.answers[0].first);
  });

  const withoutWorkers = [
    ["no Worker at all", () => { delete window.Worker; }],
    ["a Worker that refuses to start", () => { window.Worker = function () { throw new Error("refused"); }; }],
  ];
  for (const [name, init] of withoutWorkers) {
    it(`without workers the page lays the graph out itself: ${name}`, TIMEOUT, async () => {
      const page = await open(fileUrl(session.render("shop")), init);
      // Nodes start on a grid of 60 px; the layout moves them off it.
      const offGrid = () => {
        const columns = Math.ceil(Math.sqrt(cy.nodes().length));
        return cy.nodes().some((n, i) => n.position("x") !== (i % columns) * 60 || n.position("y") !== Math.floor(i / columns) * 60);
      };
      await page.waitForFunction(offGrid, null, { timeout: 60000 });
      await page.waitForFunction(() => !cy.nodes().some((n) => n.animated()));
      const stopped = await page.evaluate(() => ({
        name: currentLayout.options.name,
        where: currentLayout.where || "page",
        workers: typeof Worker === "function" ? "refusing" : "none",
      }));
      stopped.moved = await page.evaluate(offGrid);
      assert.equal(stopped.name, "fcose");
      assert.equal(stopped.where, "page");
      assert.equal(stopped.moved, true, "the layout moved the nodes from their start grid");
    });
  }
});
