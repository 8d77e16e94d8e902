// Lazy pages: bodies fetched from fragments over loopback HTTP, the cache,
// the XMLHttpRequest fallback, and the offline message from file://.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { FIXTURES, fileUrl, quarnViz, browserSession } = require("./harness");

const SUITE = { timeout: 240000 };
const TIMEOUT = { timeout: 30000 };
const OFFLINE = "Body unavailable offline; serve the bundle over http to load it.";

describe("lazy fragments", SUITE, () => {
  const session = browserSession();
  let pageFile;
  let server;

  before(async () => {
    pageFile = session.render("shop", ["-threshold", "1"]);
    server = await session.serve(path.dirname(pageFile));
  });

  const open = (url, init) => session.open(url, { init });

  const readerText = (page) => page.evaluate(() =>
    [...document.querySelectorAll("#reader > *")].map((el) => el.tagName + (el.className ? "." + el.className : "")));

  it("the page holds no bodies and a manifest of fragments", TIMEOUT, async () => {
    const fragment = path.join(path.dirname(pageFile), "_quarn", "tables", "orders.html");
    assert.ok(fs.existsSync(fragment));
    const page = await open(server.base + "/index.html");
    const data = await page.evaluate(() => ({ body: docs["tables/orders"].bodyHtml, path: manifest["tables/orders"] }));
    assert.deepEqual(data, { body: "", path: "_quarn/tables/orders.html" });
  });

  it("shows Loading, then the fetched body with its profile bars", TIMEOUT, async () => {
    const page = await open(server.base + "/index.html");
    server.hold("/_quarn/tables/orders.html");
    await page.click('#tree li[data-id="tables/orders"]');
    await server.requested("/_quarn/tables/orders.html");
    assert.equal(await page.textContent("#reader p.empty"), "Loading\u2026");
    assert.equal(await page.textContent("#reader h1"), "Orders");
    server.release("/_quarn/tables/orders.html");
    await page.waitForSelector("#reader .pf");
    assert.equal(await page.$$eval("#reader .pf-row", (rows) => rows.length), 3);
    assert.equal(await page.$$eval("#reader p.empty", (ps) => ps.length), 0);
  });

  it("a late fragment fills the cache but not the reader of another concept", TIMEOUT, async () => {
    const page = await open(server.base + "/index.html");
    const slow = "/_quarn/shared/ids.html";
    server.hold(slow);
    await page.click('#tree li[data-id="shared/ids"]');
    await server.requested(slow);
    await page.click('#tree li[data-id="tables/customers"]');
    await page.waitForSelector("#reader h2");
    const requestsBefore = server.requests.filter((r) => r === slow).length;
    server.release(slow);
    await page.waitForFunction(() => typeof bodyCache !== "undefined" && bodyCache.has("shared/ids"));
    assert.equal(await page.textContent("#reader h1"), "Customers");
    assert.equal(await page.textContent("#reader h2"), "See also");
    await page.click('#tree li[data-id="shared/ids"]');
    assert.deepEqual(await page.$$eval("#reader h1", (hs) => hs.map((h) => h.textContent)), ["Identifier rules", "Identifier rules"]);
    assert.equal(server.requests.filter((r) => r === slow).length, requestsBefore, "served from the cache");
  });

  it("falls back to XMLHttpRequest without fetch", TIMEOUT, async () => {
    const page = await open(server.base + "/index.html", () => { delete window.fetch; });
    assert.equal(await page.evaluate(() => typeof fetch), "undefined");
    await page.click('#tree li[data-id="tables/customers"]');
    await page.waitForSelector("#reader table");
    assert.equal(await page.textContent("#reader h2"), "See also");
  });

  it("a missing fragment over HTTP shows the offline message and is retried", TIMEOUT, async () => {
    const page = await open(server.base + "/index.html");
    const fragment = path.join(path.dirname(pageFile), "_quarn", "notes.html");
    const body = fs.readFileSync(fragment);
    fs.renameSync(fragment, fragment + ".away");
    try {
      await page.click('#tree li[data-id="notes"]');
      await page.waitForFunction((text) => document.querySelector("#reader p.empty")?.textContent === text, OFFLINE);
      assert.deepEqual(await readerText(page), ["H1", "P", "P.empty"]);
    } finally {
      fs.renameSync(fragment + ".away", fragment);
    }
    assert.deepEqual(fs.readFileSync(fragment), body);
    await page.click('#tree li[data-id="b"]');
    await page.click('#tree li[data-id="notes"]');
    await page.waitForFunction(() => document.querySelector("#reader p:last-child")?.textContent === "Plain text.");
  });

  it("a second page in the same folder does not take over the first page's fragments", TIMEOUT, async () => {
    const site = session.tempDir("quarn-two-pages-");
    const renderTo = (bundle, out) => execFileSync(quarnViz(),
      ["render", "-bundle", path.join(FIXTURES, bundle), "-out", path.join(site, out), "-offline", "-threshold", "1"],
      { stdio: ["ignore", "pipe", "pipe"] });
    renderTo("shop", "shop.html");
    assert.throws(() => renderTo("crm", "crm.html"), (err) => {
      const text = String(err.stderr);
      assert.equal(err.status, 1);
      assert.ok(text.includes(path.join(site, "shop.html")) && text.includes(path.join(site, "crm.html")), text);
      return true;
    });
    assert.equal(fs.existsSync(path.join(site, "crm.html")), false);
    renderTo("shop", "shop.html");
    const own = await session.serve(site);
    const page = await open(own.base + "/shop.html#n=tables%2Forders");
    await page.waitForSelector("#reader .pf");
    assert.deepEqual(await page.$$eval("#reader h1, #reader h2", (hs) => hs.map((h) => h.textContent)),
      ["Orders", "Columns", "Data Profile", "Relationships"]);
  });

  it("opened from file:// shows the offline message under the header", TIMEOUT, async () => {
    const page = await open(fileUrl(pageFile, "#n=tables%2Forders"));
    await page.waitForFunction((text) => document.querySelector("#reader p.empty")?.textContent === text, OFFLINE);
    assert.equal(await page.textContent("#reader h1"), "Orders");
    assert.deepEqual(await readerText(page), ["H1", "DIV.fm", "P", "DIV.fm", "P.empty"]);
  });
});
