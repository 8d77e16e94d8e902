// Shared pieces of the browser tests: rendering fixture bundles with the
// built quarn-viz, launching the machine's Chromium through playwright-core,
// serving a folder over loopback HTTP, waiting for the viewer, and the
// session that sets all of this up for a block of tests and takes it down.
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const assert = require("node:assert/strict");
const { before, after } = require("node:test");
const { chromium } = require("playwright-core");

const FIXTURES = path.join(__dirname, "fixtures");

function quarnViz() {
  const candidates = [process.env.QUARN_VIZ, path.join(__dirname, "..", "..", "build", "bin", "quarn-viz")];
  const found = candidates.find((p) => p && fs.existsSync(p));
  if (!found) throw new Error("quarn-viz not found; build it or set QUARN_VIZ");
  return found;
}

function onPath(name) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this directory
    }
  }
  return null;
}

function chromiumPath() {
  if (process.env.QUARN_CHROMIUM) return process.env.QUARN_CHROMIUM;
  const found = ["chromium", "chromium-browser"].map(onPath).find(Boolean);
  if (!found) throw new Error("Chromium not found on PATH; install it (make deps) or set QUARN_CHROMIUM");
  return found;
}

// Folders made under the system's temporary folder and not yet removed; the
// process removes what is left when it exits.
const made = new Set();
process.on("exit", () => made.forEach(removeDir));

function tempDir(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  made.add(dir);
  return dir;
}

function removeDir(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
  made.delete(dir);
}

// Renders a fixture bundle (or any bundle path) into dir and returns the
// page's path; the libraries are inlined unless offline is false.
function renderInto(dir, bundle, flags, { offline = true } = {}) {
  const bundlePath = path.isAbsolute(bundle) ? bundle : path.join(FIXTURES, bundle);
  const out = path.join(dir, "index.html");
  const args = ["render", "-bundle", bundlePath, "-out", out, ...(offline ? ["-offline"] : []), ...flags];
  execFileSync(quarnViz(), args,
    { stdio: ["ignore", "pipe", "pipe"], timeout: 60000 });
  return out;
}

const CHROMIUM_FLAGS = [
  "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
];

// A browser with a profile of its own (in profile, or a fresh folder); the
// sandbox is left off only for root.
async function launch(options = {}, profile = tempDir("quarn-profile-")) {
  const asRoot = process.getuid?.() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    chromiumSandbox: !asRoot,
    args: asRoot ? [...CHROMIUM_FLAGS, "--no-sandbox"] : CHROMIUM_FLAGS,
    acceptDownloads: true,
    viewport: { width: 1280, height: 800 },
    timeout: 30000,
    ...options,
  });
  context.setDefaultTimeout(10000);
  return context;
}

function fileUrl(file, hash = "") {
  return "file://" + file + hash;
}

const viewerReady = () => typeof cy !== "undefined" && cy !== null && document.getElementById("tree") !== null;

// Opens a page and records every uncaught page error in page.errors and
// every console message in page.messages. Options: init, a script run in
// the page before the page's own scripts (with arg); offline, to refuse
// every request to the network; colorScheme, the preference the page sees;
// ready, what to wait for once loaded (the graph and the navigator by
// default, null for nothing).
async function openPage(context, url, { init, arg, offline = false, colorScheme, ready = viewerReady } = {}) {
  const page = await context.newPage();
  if (init) await page.addInitScript(init, arg);
  if (offline) await page.route(/^https?:/, (route) => route.abort());
  if (colorScheme) await page.emulateMedia({ colorScheme });
  page.errors = [];
  page.messages = [];
  page.on("pageerror", (err) => page.errors.push(String(err)));
  page.on("console", (msg) => page.messages.push(msg.text()));
  await page.goto(url);
  if (ready) await page.waitForFunction(ready);
  return page;
}

const MIME = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };

// Serves a folder on a loopback port. A path listed in `held` is answered
// only when release(path) is called, which lets a test decide the order in
// which fragments arrive.
async function serve(root) {
  const held = new Map();
  const waiting = new Map();
  const requests = [];
  const server = http.createServer((req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
    requests.push(urlPath);
    const file = path.join(root, path.normalize(urlPath));
    const answer = () => {
      fs.readFile(file, (err, body) => {
        if (err) {
          res.writeHead(404);
          res.end("not found");
          return;
        }
        res.writeHead(200, { "Content-Type": MIME[path.extname(file)] || "application/octet-stream" });
        res.end(body);
      });
    };
    if (held.has(urlPath)) {
      held.get(urlPath).push(answer);
      const notify = waiting.get(urlPath);
      if (notify) notify();
    } else {
      answer();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    base,
    requests,
    hold(urlPath) {
      held.set(urlPath, []);
    },
    // Resolves once the held path has been requested.
    requested(urlPath) {
      if (held.get(urlPath)?.length) return Promise.resolve();
      return new Promise((resolve) => waiting.set(urlPath, resolve));
    },
    release(urlPath) {
      const answers = held.get(urlPath) || [];
      held.delete(urlPath);
      answers.forEach((answer) => answer());
    },
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// The set-up of a block of browser tests, called inside its describe: one
// browser launched before the tests, and after them the check that no page
// opened through the session had an uncaught error, then the pages, the
// browser and the servers closed and every folder the session made removed.
function browserSession(launchOptions = {}) {
  const own = [];
  const servers = [];
  let current = null;
  const session = {
    context: null,
    pages: [],
    tempDir(prefix) {
      const dir = tempDir(prefix);
      own.push(dir);
      return dir;
    },
    // The page of a fixture bundle (or any bundle path) rendered into a
    // folder of the session's; the libraries are inlined unless
    // options.offline is false.
    render(bundle, flags = [], options = {}) {
      return renderInto(session.tempDir("quarn-page-"), bundle, flags, options);
    },
    // openPage() in the session's browser.
    async open(url, options = {}) {
      const page = await openPage(session.context, url, options);
      page.opened = url;
      session.pages.push(page);
      return page;
    },
    // Opens url in place of the page the previous reopen() opened, which
    // must not have had an uncaught error.
    async reopen(url, options = {}) {
      if (current) {
        assert.deepEqual(current.errors, [], "no uncaught page error");
        await current.close();
      }
      current = await session.open(url, options);
      return current;
    },
    async serve(root) {
      const server = await serve(root);
      servers.push(server);
      return server;
    },
  };
  before(async () => {
    session.context = await launch(launchOptions, session.tempDir("quarn-profile-"));
  });
  after(async () => {
    try {
      for (const page of session.pages) assert.deepEqual(page.errors, [], `no uncaught page error on ${page.opened}`);
    } finally {
      await session.context?.close();
      for (const server of servers) await server.close();
      own.forEach(removeDir);
    }
  });
  return session;
}

module.exports = { FIXTURES, launch, openPage, fileUrl, quarnViz, browserSession };

// A small deterministic random number generator (mulberry32), so that a
// generated bundle is the same on every run.
function randomSource(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Writes a bundle of `count` table concepts in folders of 50. Each table
// references two tables and sees also one, picked at random anywhere in the
// bundle, the way a real catalogue links across its folders.
function writeRandomBundle(dir, count, seed = 7) {
  const random = randomSource(seed);
  const folderOf = (i) => `area${String(Math.floor(i / 50)).padStart(3, "0")}`;
  const nameOf = (i) => `table${String(i).padStart(5, "0")}`;
  const pick = () => Math.floor(random() * count);
  for (let i = 0; i < count; i++) {
    const refs = [pick(), pick()];
    const see = pick();
    const links = refs.map((r, k) => `- references [${nameOf(r)}](../${folderOf(r)}/${nameOf(r)}.md) FK on ref${k}_id`);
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
| ref0_id | integer | no | yes |
| ref1_id | integer | no | yes |

## Relationships

${links.join("\n")}

## See also

- [${nameOf(see)}](../${folderOf(see)}/${nameOf(see)}.md)
`;
    fs.mkdirSync(path.join(dir, folderOf(i)), { recursive: true });
    fs.writeFileSync(path.join(dir, folderOf(i), nameOf(i) + ".md"), text);
  }
  return dir;
}

module.exports.writeRandomBundle = writeRandomBundle;
