// Generates bundles of the given sizes, renders them with quarn-viz, serves
// each over loopback HTTP and measures the viewer in headless Chromium.
// Usage: node bench/viewer/bench.js QUARN-VIZ SIZE...
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { launch, serve, tempDir } = require("../../tests/browser/harness");

const LAYOUT_LIMIT_MS = 300000;

// Tables in folders of 50, each referencing the one before it and
// seeing also a table in the previous folder.
function writeBundle(dir, count) {
  for (let i = 0; i < count; i++) {
    const folder = `area${String(Math.floor(i / 50)).padStart(3, "0")}`;
    const name = `table${String(i).padStart(5, "0")}`;
    const links = [];
    if (i % 50) links.push(`- references [prev](table${String(i - 1).padStart(5, "0")}.md) FK on prev_id`);
    if (i >= 50) {
      const other = `area${String(Math.floor(i / 50) - 1).padStart(3, "0")}`;
      links.push(`\n## See also\n\n- [peer](../${other}/table${String(i - 50).padStart(5, "0")}.md)`);
    }
    const text = `---
type: ${["CSV File", "Collection", "Schema"][i % 3]}
title: Table ${i}
description: Rows of table number ${i}, kept for the benchmark.
tags:
    - t${i % 7}
---
# Columns

| Name | Type | Primary Key | Nullable |
|---|---|---|---|
| id | integer | yes | no |
| prev_id | integer | no | yes |

## Relationships

${links.join("\n")}
`;
    fs.mkdirSync(path.join(dir, folder), { recursive: true });
    fs.writeFileSync(path.join(dir, folder, name + ".md"), text);
  }
}

// Records, from inside the page, when the navigator is full, when the
// selected concept's body is in the reader and when the first layout stops.
function instrument(expected) {
  window.__bench = {};
  const mark = (key) => {
    if (window.__bench[key] !== undefined) return;
    window.__bench[key] = performance.now();
    if (key === "reader") typeSoon();
  };
  // A keystroke queued the moment the reader is filled, as a user would
  // type: how long until the navigator shows the filtered list, and whether
  // the first layout was still to finish when it was queued.
  const typeSoon = () => {
    const queued = performance.now();
    const layoutPending = window.__bench.layout === undefined;
    setTimeout(() => {
      const search = document.getElementById("search");
      search.value = "table0000";
      search.dispatchEvent(new Event("input"));
      window.__bench.typed = { ms: performance.now() - queued, layoutPending };
    }, 0);
  };
  new MutationObserver(() => {
    const tree = document.getElementById("tree");
    if (tree && tree.children.length === expected) mark("navigator");
    const reader = document.getElementById("reader");
    if (reader && reader.querySelector("h1") && reader.querySelector("table") && !reader.querySelector("p.empty")) mark("reader");
  }).observe(document, { childList: true, subtree: true });
  let real;
  Object.defineProperty(window, "cytoscape", {
    configurable: true,
    get: () => real,
    set(lib) {
      const wrapped = function (...args) {
        const result = lib.apply(this, args);
        if (result && typeof result.on === "function" && args[0] && args[0].container) {
          result.one("layoutstop", () => mark("layout"));
        }
        return result;
      };
      Object.assign(wrapped, lib);
      real = wrapped;
    },
  });
}

async function measure(context, url, count) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (err) => errors.push(String(err)));
  await page.addInitScript(instrument, count);
  await page.goto(url + "#n=" + encodeURIComponent("area000/table00001"), { timeout: 120000 });
  await page.waitForFunction(() => window.__bench.navigator !== undefined && window.__bench.reader !== undefined,
    null, { timeout: 120000, polling: 50 });
  await page.waitForFunction(() => window.__bench.layout !== undefined && window.__bench.typed !== undefined, null, { timeout: LAYOUT_LIMIT_MS, polling: 200 });
  const keystroke = await page.evaluate(() => {
    const search = document.getElementById("search");
    search.value = "";
    search.dispatchEvent(new Event("input"));
    const start = performance.now();
    search.value = "t";
    search.dispatchEvent(new Event("input"));
    return performance.now() - start;
  });
  const marks = await page.evaluate(() => window.__bench);
  await page.close();
  if (errors.length) throw new Error("page errors: " + errors.join("; "));
  return { marks, keystroke };
}

async function main() {
  const [viz, ...sizes] = process.argv.slice(2);
  if (!viz || sizes.length === 0) throw new Error("usage: node bench.js QUARN-VIZ SIZE...");
  const context = await launch();
  try {
    console.log("concepts  navigator+reader  first-layout  keystroke  keystroke-when-ready");
    for (const size of sizes.flatMap((s) => s.split(/\s+/)).filter(Boolean).map(Number)) {
      const bundle = tempDir("quarn-bench-");
      writeBundle(bundle, size);
      const site = tempDir("quarn-bench-site-");
      const out = path.join(site, "index.html");
      execFileSync(viz, ["render", "-bundle", bundle, "-out", out, "-offline"], { stdio: "ignore" });
      const server = await serve(path.dirname(out));
      try {
        const { marks, keystroke } = await measure(context, server.base + "/index.html", size);
        const ready = Math.max(marks.navigator, marks.reader);
        if (process.env.QUARN_BENCH_DEBUG) console.log(JSON.stringify(marks));
        console.log([
          String(size).padStart(8),
          `${ready.toFixed(0)} ms`.padStart(16),
          `${marks.layout.toFixed(0)} ms`.padStart(12),
          `${keystroke.toFixed(1)} ms`.padStart(9),
          `${marks.typed.ms.toFixed(0)} ms${marks.typed.layoutPending ? "" : " (layout done)"}`.padStart(22),
        ].join("  "));
      } finally {
        await server.close();
        fs.rmSync(bundle, { recursive: true, force: true });
        fs.rmSync(site, { recursive: true, force: true });
      }
    }
  } finally {
    await context.close();
  }
}

main().catch((err) => {
  console.error(err.message || err);
  process.exit(1);
});
