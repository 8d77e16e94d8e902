// Generates random-link bundles of the given sizes, renders each with every
// quarn-viz given (say the one before a change and the one after), serves
// the lazy page over loopback HTTP and measures the viewer in headless
// Chromium as a user meets it, every time from the start of navigation:
//   find     the navigator lists the concept searched for
//   reader   the reader shows its body after it was clicked in the list
//   key max  the worst search keystroke (input to the next frame), one
//            keystroke every half second during the first 15 s
//   settled  the graph's positions stopped changing (unchanged for 1 s)
//   overlap  the share of nodes whose box overlaps another node's box
// and, on the sizes listed in QUARN_BENCH_ER (default 2000), ER mode: the
// time until its layout settled and the worst keystroke meanwhile.
// Usage: node bench/viewer/bench.js NAME=QUARN-VIZ... -- SIZE...
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { launch, serve, tempDir, writeRandomBundle } = require("../../tests/browser/harness");

const SETTLE_LIMIT_MS = Number(process.env.QUARN_BENCH_LIMIT_MS || 240000);
const SAMPLE_UNTIL_MS = 15000;
const KEYS = ["t", "a", "b", "l", "e", "0", "1", "Backspace", "Backspace", "Backspace", "Backspace", "Backspace",
  "Backspace", "Backspace"];

// Runs in the page before its scripts: keystroke latencies, the first
// layoutstop of the graph, the times at which the positions last changed.
function instrument(target) {
  const bench = { keys: [], layoutStops: [], errors: 0 };
  window.__bench = bench;
  document.addEventListener("input", (event) => {
    if (!event.target || event.target.id !== "search") return;
    const start = event.timeStamp;
    requestAnimationFrame(() => bench.keys.push({ at: start, ms: performance.now() - start }));
  }, true);
  new MutationObserver(() => {
    if (bench.find === undefined && document.querySelector(`#tree li[data-id="${target}"]`) &&
        document.getElementById("search").value !== "") bench.find = performance.now();
    if (bench.listed === undefined && document.querySelector("#tree li")) bench.listed = performance.now();
    const reader = document.getElementById("reader");
    if (bench.clicked !== undefined && bench.reader === undefined && reader && reader.querySelector("table") &&
        !reader.querySelector("p.empty")) bench.reader = performance.now();
  }).observe(document, { childList: true, subtree: true });
  let real;
  Object.defineProperty(window, "cytoscape", {
    configurable: true,
    get: () => real,
    set(lib) {
      const wrapped = function (...args) {
        const graph = lib.apply(this, args);
        if (graph && typeof graph.on === "function" && !window.__benchGraph) {
          window.__benchGraph = graph;
          graph.on("layoutstop", () => bench.layoutStops.push(performance.now()));
          watchPositions(graph);
        }
        return graph;
      };
      Object.assign(wrapped, lib);
      real = wrapped;
    },
  });
  // A fingerprint of all positions every 200 ms.
  function watchPositions(graph) {
    let last = null;
    setInterval(() => {
      let sum = 0;
      const all = graph.nodes();
      for (let i = 0; i < all.length; i++) {
        const p = all[i].position();
        sum += p.x * ((i % 97) + 1) + p.y * ((i % 89) + 3);
      }
      if (sum !== last) {
        last = sum;
        bench.changed = performance.now();
      }
      bench.polled = performance.now();
    }, 200);
  }
  bench.overlap = () => {
    const shown = window.__benchGraph.nodes().filter((n) => n.style("display") !== "none");
    const boxes = shown.map((n) => {
      const p = n.position();
      const w = n.outerWidth() / 2;
      const h = n.outerHeight() / 2;
      return [p.x - w, p.y - h, p.x + w, p.y + h];
    });
    let cell = 1;
    boxes.forEach((b) => { cell = Math.max(cell, b[2] - b[0], b[3] - b[1]); });
    const grid = new Map();
    boxes.forEach((b, i) => {
      const key = Math.floor(b[0] / cell) * 1048576 + Math.floor(b[1] / cell);
      if (!grid.has(key)) grid.set(key, []);
      grid.get(key).push(i);
    });
    const overlapping = new Set();
    boxes.forEach((b, i) => {
      const cx = Math.floor(b[0] / cell);
      const cy = Math.floor(b[1] / cell);
      for (let dx = -1; dx <= 1; dx++) {
        for (let dy = -1; dy <= 1; dy++) {
          for (const j of grid.get((cx + dx) * 1048576 + cy + dy) || []) {
            if (j <= i) continue;
            const o = boxes[j];
            if (b[0] < o[2] && o[0] < b[2] && b[1] < o[3] && o[1] < b[3]) {
              overlapping.add(i);
              overlapping.add(j);
            }
          }
        }
      }
    });
    return boxes.length ? overlapping.size / boxes.length : 0;
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One keystroke in the search box every half second until `until` (page
// time) has passed or `stop()` says so.
async function sampleKeys(page, until, stop) {
  let k = 0;
  for (;;) {
    const now = await page.evaluate(() => performance.now());
    if (now >= until || (stop && stop())) return;
    await page.keyboard.press(KEYS[k % KEYS.length]);
    k += 1;
    await sleep(500);
  }
}

async function waitSettled(page, since, limit) {
  const started = Date.now();
  for (;;) {
    const b = await page.evaluate((s) => ({
      stopped: window.__bench.layoutStops.some((t) => t >= s),
      changed: window.__bench.changed,
      polled: window.__bench.polled,
      now: performance.now(),
    }), since);
    if (b.stopped && b.changed !== undefined && b.polled - b.changed >= 1000) return b.changed;
    if (Date.now() - started > limit) return null;
    await sleep(250);
  }
}

// Measures one page; a page that crashes or stops answering keeps the
// figures measured before, and the rest reads "failed".
async function measure(context, url, target, withEr) {
  const result = { errors: [] };
  const page = await context.newPage();
  try {
    await measureInto(page, result, url, target, withEr);
  } catch (err) {
    result.failed = String(err.message || err).split("\n")[0];
  }
  await page.close().catch(() => {});
  return result;
}

async function measureInto(page, result, url, target, withEr) {
  const errors = result.errors;
  page.on("pageerror", (err) => errors.push(String(err)));
  await page.addInitScript(instrument, target);
  await page.goto(url, { timeout: 300000, waitUntil: "commit" });
  await page.waitForSelector("#tree li", { timeout: 300000 });
  await page.fill("#search", target, { timeout: 300000 });
  await page.waitForSelector(`#tree li[data-id="${target}"]`, { timeout: 300000 });
  await page.evaluate(() => { window.__bench.clicked = performance.now(); });
  await page.click(`#tree li[data-id="${target}"]`, { timeout: 300000 });
  await page.waitForFunction(() => window.__bench.reader !== undefined, null, { timeout: 300000, polling: 50 });
  result.find = await page.evaluate(() => window.__bench.find);
  result.reader = await page.evaluate(() => window.__bench.reader);
  await page.fill("#search", "", { timeout: 300000 });
  await page.focus("#search");
  await sampleKeys(page, SAMPLE_UNTIL_MS);
  const early = await page.evaluate(() => window.__bench.keys.slice());
  result.keyMax = Math.max(0, ...early.filter((k) => k.at < SAMPLE_UNTIL_MS).map((k) => k.ms));
  const settled = await waitSettled(page, 0, SETTLE_LIMIT_MS);
  result.settled = settled;
  result.overlap = settled === null ? null : await page.evaluate(() => window.__bench.overlap());
  if (withEr && settled !== null) {
    result.er = "failed";
    await page.fill("#search", "");
    const before = await page.evaluate(() => ({ now: performance.now(), keys: window.__bench.keys.length }));
    await page.evaluate(() => { document.getElementById("er-mode").click(); });
    let erSettled;
    const done = waitSettled(page, before.now, SETTLE_LIMIT_MS).then((t) => { erSettled = t; });
    await page.focus("#search");
    await sampleKeys(page, Infinity, () => erSettled !== undefined);
    await done;
    const keys = await page.evaluate((n) => window.__bench.keys.slice(n), before.keys);
    result.er = erSettled === null ? null : erSettled - before.now;
    result.erKeyMax = Math.max(0, ...keys.map((k) => k.ms));
  }
}

const fmt = (ms, unit = "s") => (ms === "failed" ? "failed" : ms === undefined ? "-" : ms === null ? "> limit"
  : unit === "s" ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(0)} ms`);

async function main() {
  const args = process.argv.slice(2);
  const split = args.indexOf("--");
  const vizzes = (split < 0 ? args.slice(0, 1) : args.slice(0, split)).map((a) => {
    const eq = a.indexOf("=");
    return eq < 0 ? { name: path.basename(path.dirname(path.dirname(a))) || "quarn-viz", bin: a } : { name: a.slice(0, eq), bin: a.slice(eq + 1) };
  });
  const sizes = (split < 0 ? args.slice(1) : args.slice(split + 1)).flatMap((s) => s.split(/\s+/)).filter(Boolean).map(Number);
  if (vizzes.length === 0 || sizes.length === 0) throw new Error("usage: node bench.js NAME=QUARN-VIZ... -- SIZE...");
  const erSizes = (process.env.QUARN_BENCH_ER || "2000").split(",").map(Number);
  const context = await launch();
  try {
    console.log(["concepts", "build", "find", "reader", "key max", "settled", "overlap", "ER settled", "ER key max", "errors"]
      .map((h, i) => (i < 2 ? h.padEnd(i ? 10 : 8) : h.padStart(10))).join("  "));
    for (const size of sizes) {
      const bundle = writeRandomBundle(tempDir("quarn-bench-"), size);
      const target = `area${String(Math.floor((size - 3) / 50)).padStart(3, "0")}/table${String(size - 3).padStart(5, "0")}`;
      for (const viz of vizzes) {
        const site = tempDir("quarn-bench-site-");
        const out = path.join(site, "index.html");
        execFileSync(viz.bin, ["render", "-bundle", bundle, "-out", out, "-offline"], { stdio: "ignore" });
        const server = await serve(site);
        try {
          const r = await measure(context, server.base + "/index.html", target, erSizes.includes(size));
          if (process.env.QUARN_BENCH_DEBUG) console.log(JSON.stringify(r));
          console.log([
            String(size).padStart(8), viz.name.padEnd(10),
            fmt(r.find).padStart(10), fmt(r.reader).padStart(10), fmt(r.keyMax, "ms").padStart(10),
            fmt(r.settled).padStart(10), (typeof r.overlap !== "number" ? "-" : `${(100 * r.overlap).toFixed(1)} %`).padStart(10),
            fmt(r.er).padStart(10), fmt(r.erKeyMax, "ms").padStart(10),
            String(r.errors.length).padStart(10),
          ].join("  "));
          if (r.errors.length) console.log("  page errors: " + r.errors.slice(0, 3).join("; "));
          if (r.failed) console.log("  the page failed: " + r.failed);
        } finally {
          await server.close();
          fs.rmSync(site, { recursive: true, force: true });
        }
      }
      fs.rmSync(bundle, { recursive: true, force: true });
    }
  } finally {
    await context.close();
  }
}

main().catch((err) => {
  console.error(err.message || err);
  process.exit(1);
});
