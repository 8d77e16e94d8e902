// A bundle whose ids, titles, types, tags, descriptions, resources, column
// names, profile cells and bodies carry markup: none of it may ever run.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { fileUrl, browserSession } = require("./harness");

const SUITE = { timeout: 240000 };
const TIMEOUT = { timeout: 60000 };
const DEEP = "<b onmouseover=window.__pwned=9>/<img src=x onerror=window.__pwned=1>";

describe("hostile bundle", SUITE, () => {
  const session = browserSession();

  // Drives search, the type filter, selection, ER mode, tracing and the
  // reader, hovering and clicking what the reader shows.
  async function exercise(page) {
    await page.fill("#search", "<img");
    await page.fill("#search", "");
    for (const box of await page.$$("#filters input")) {
      await box.uncheck();
      await box.check();
    }
    for (const id of ["tables", DEEP]) {
      await page.click(`#tree li[data-id="${id.replace(/"/g, '\\"')}"]`);
      await page.waitForFunction(() => !document.querySelector("#reader p.empty"));
      for (const el of await page.$$("#reader *")) await el.hover({ force: true, timeout: 2000 }).catch(() => {});
    }
    await page.click('#reader a[href="../tables.md"]');
    await page.click('#reader a:text("bad link")');
    await page.check("#er-mode");
    await page.evaluate(() => { cy.getElementById("tables").emit("tap"); });
    await page.uncheck("#er-mode");
    await page.check("#cluster");
    await page.uncheck("#cluster");
    // Let anything queued (image errors, timers) run before judging.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  }

  async function assertNothingRan(page) {
    assert.equal(await page.evaluate(() => window.__pwned), undefined, "no injected handler ran");
    assert.deepEqual(page.errors, [], "no uncaught page error");
    const shown = await page.evaluate(() => ({
      h1: document.querySelector("#reader h1").textContent,
      entries: [...document.querySelectorAll("#tree li")].map((li) => li.textContent),
      filters: [...document.querySelectorAll("#filters label")].map((l) => l.textContent.trim()),
      injected: document.querySelectorAll("#nav img, #nav svg, #nav script, #reader img, #reader svg, #reader script, #legend img").length,
    }));
    assert.equal(shown.h1, '"><script>window.__pwned=2</script>', "titles show as text");
    assert.deepEqual(shown.entries, [DEEP, "tables"]);
    assert.deepEqual(shown.filters, ["</script><script>window.__pwned=14</script>", '<img src=x onerror="window.__pwned=3">']);
    assert.equal(shown.injected, 0);
  }

  it("single-file page from file://", TIMEOUT, async () => {
    const page = await session.open(fileUrl(session.render("hostile"), "#n=tables"));
    const reader = await page.evaluate(() => ({
      fm: [...document.querySelectorAll("#reader > .fm")].map((d) => d.textContent),
      description: document.querySelector("#reader h1 + .fm + p").textContent,
      meta: document.querySelector("#reader .pf-meta").textContent,
      col: document.querySelector("#reader .pf-col").textContent,
    }));
    assert.deepEqual(reader.fm, [
      '<img src=x onerror="window.__pwned=3"> \u00b7 <img src=x onerror=window.__pwned=10>, it\'s',
      "resource: <svg onload=window.__pwned=5>",
    ]);
    assert.equal(reader.description, '</script><script>window.__pwned=4</script> & "quotes" \'single\'');
    assert.equal(reader.col, "<img src=x onerror=window.__pwned=11>");
    assert.equal(reader.meta, "distinct 1 \u00b7 <script>window.__pwned=12</script> \u00b7 <i onclick=x>\u2026</script>");
    await exercise(page);
    await assertNothingRan(page);
    const erLabel = await page.evaluate(() => erElements().find((el) => el.data.id === "tables").data.label);
    assert.equal(erLabel.split("\n")[1], "<img src=x onerror=window.__pwned=6> : <b>int</b> \u{1F511}");
    await page.close();
  });

  it("lazy page over HTTP, fragments with markup in their names", TIMEOUT, async () => {
    const pageFile = session.render("hostile", ["-threshold", "1"]);
    const server = await session.serve(path.dirname(pageFile));
    const page = await session.open(server.base + "/index.html#n=tables");
    await page.waitForSelector("#reader .pf");
    await exercise(page);
    await assertNothingRan(page);
    assert.ok(server.requests.includes("/_quarn/" + DEEP + ".html"), "fragment fetched by its encoded name");
    await page.close();
  });

  // Destinations that decode to script links: every link of the reader is
  // clicked, each on a fresh page, and a trap on window.__pwned reports any
  // assignment, even one made by a page that a click navigated to.
  it("reader links that spell or decode to script links run nothing", TIMEOUT, async () => {
    const pageFile = session.render("hostile-links");
    const ran = [];
    await session.context.exposeBinding("__quarnPwned", (_source, value) => { ran.push(value); });
    const trap = () => {
      Object.defineProperty(window, "__pwned", {
        set(value) { window.__quarnPwned(String(value)); },
        get() { return undefined; },
      });
    };
    const open = async () => {
      const page = await session.open(fileUrl(pageFile, "#n=links"), { init: trap });
      await page.waitForSelector("#reader h1");
      return page;
    };

    let page = await open();
    const hrefs = await page.$$eval("#reader a", (links) => links.map((a) => a.getAttribute("href")));
    assert.equal(hrefs.length, 11);
    assert.equal(hrefs.filter((h) => h === "").length, 8, "script and HTML destinations are empty");
    assert.ok(hrefs.every((h) => !/^\s*(javascript|vbscript|data:text)/i.test(h)), hrefs.join(" "));
    await page.evaluate(() => { window.__pwned = "trap works"; });
    await page.waitForFunction(() => true);
    assert.deepEqual(ran.splice(0), ["trap works"]);
    await page.close();

    for (let i = 0; i < hrefs.length; i++) {
      page = await open();
      await page.locator("#reader a").nth(i).click({ noWaitAfter: true });
      await page.waitForTimeout(300);
      await page.close();
      assert.deepEqual(ran, [], `link ${i} (${hrefs[i]}) ran script`);
    }
  });
});
