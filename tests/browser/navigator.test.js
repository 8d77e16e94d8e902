// The navigator, the reader and the permalink of a real rendered page.
"use strict";

const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const { fileUrl, browserSession } = require("./harness");

const SUITE = { timeout: 240000 };
const TIMEOUT = { timeout: 30000 };

describe("navigator, reader and permalink", SUITE, () => {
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

  const listed = () => page.$$eval("#tree li", (lis) => lis.map((li) => li.textContent));
  const hash = () => page.evaluate(() => location.hash);
  const shownConcepts = () => page.evaluate(() =>
    cy.nodes('[kind = "concept"]').filter((n) => n.style("display") !== "none").map((n) => n.id()).sort());

  it("scores fuzzy matches", TIMEOUT, async () => {
    await fresh();
    const cases = [
      ["ord", "orders", 31],
      ["ORD", "Orders", 31],
      ["", "anything", 0],
      ["xyz", "orders", -1],
      ["os", "orders", 17],
      ["rd", "orders", 7],
      ["zz", "z", -1],
    ];
    for (const [query, text, score] of cases) {
      assert.equal(await page.evaluate(([q, t]) => fuzzyScore(q, t), [query, text]), score, `${query} in ${text}`);
    }
  });

  it("lists concepts by id and filters them by type", TIMEOUT, async () => {
    const filters = await page.$$eval("#filters label", (ls) => ls.map((l) => [l.querySelector("input").id, l.textContent]));
    assert.deepEqual(filters, [["f-CSV_File", " CSV File"], ["f-Guide", " Guide"], ["f-Report", " Report"]]);
    assert.deepEqual(await listed(), ["b", "b/c", "guides/customer_orders", "notes", "shared/ids",
      "tables/customers", "tables/orders", "tables/products"]);
    assert.equal(await page.getAttribute('#tree li[data-id="tables/orders"]', "title"),
      "One row per customer order, with its total and state.");
    await page.uncheck("#f-CSV_File");
    await page.uncheck("#f-Guide");
    assert.deepEqual(await listed(), ["guides/customer_orders", "notes"]);
    assert.deepEqual(await shownConcepts(), ["guides/customer_orders", "notes"]);
    assert.equal(await page.evaluate(() => cy.getElementById("tables").style("display")), "element");
    assert.equal(await hash(), "#f=Report&l=fcose");
    await page.uncheck("#f-Report");
    assert.deepEqual(await listed(), ["notes"], "untyped concepts always pass");
    assert.equal(await hash(), "#f=&l=fcose");
  });

  it("ranks search results and hides the rest in the graph", TIMEOUT, async () => {
    await fresh();
    await page.fill("#search", " ord ");
    const ranked = await listed();
    assert.deepEqual(ranked.slice(0, 2), ["tables/orders", "guides/customer_orders"]);
    await page.fill("#search", "xyz");
    assert.deepEqual(await listed(), []);
    assert.deepEqual(await shownConcepts(), []);
    await page.fill("#search", "quiz");
    assert.deepEqual(await listed(), ["tables/orders"], "tags are searched");
    await page.fill("#search", "");
    assert.equal((await shownConcepts()).length, 8);
  });

  it("marks entries with the arrow keys and selects with Enter", TIMEOUT, async () => {
    await fresh();
    await page.fill("#search", "tables");
    await page.focus("#search");
    const marked = () => page.$$eval("#tree li.kbd", (lis) => lis.map((li) => li.textContent));
    await page.keyboard.press("ArrowUp");
    assert.deepEqual(await marked(), ["tables/customers"], "up from none marks the first");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    assert.deepEqual(await marked(), ["tables/products"], "not past the last");
    await page.keyboard.press("ArrowUp");
    assert.deepEqual(await marked(), ["tables/orders"]);
    await page.keyboard.press("Enter");
    assert.equal(await page.textContent("#reader h1"), "Orders");
    assert.deepEqual(await page.$$eval("#tree li.selected", (lis) => lis.map((li) => li.textContent)), ["tables/orders"]);
    await page.keyboard.type("x");
    assert.deepEqual(await marked(), [], "a new query resets the mark");
  });

  it("fills the reader with the header and the body", TIMEOUT, async () => {
    await fresh();
    await page.click('#tree li[data-id="tables/orders"]');
    const reader = await page.evaluate(() => {
      const r = document.getElementById("reader");
      return {
        h1: r.querySelector("h1").textContent,
        fm: [...r.querySelectorAll(":scope > div.fm")].map((d) => d.textContent),
        code: r.querySelector("div.fm code").textContent,
        description: r.querySelector("h1 ~ p").textContent,
        bodyHeadings: [...r.querySelectorAll("h1, h2")].map((h) => h.textContent),
        selected: cy.nodes(".selected").map((n) => n.id()),
      };
    });
    assert.deepEqual(reader, {
      h1: "Orders",
      fm: ["CSV File \u00b7 sales, quiz \u00b7 2026-01-02T03:04:05Z", "resource: data/orders.csv"],
      code: "data/orders.csv",
      description: "One row per customer order, with its total and state.",
      bodyHeadings: ["Orders", "Columns", "Data Profile", "Relationships"],
      selected: ["tables/orders"],
    });
    assert.equal(await hash(), "#n=tables%2Forders&l=fcose");
    await page.evaluate(() => select("tables"));
    assert.equal(await page.$eval("#reader", (r) => r.innerHTML), '<p class="empty">tables</p>');
    await page.evaluate(() => select("notes"));
    assert.deepEqual(await page.$$eval("#reader > *", (els) => els.map((el) => el.tagName + ":" + el.textContent)),
      ["H1:notes", "P:A loose note without a type.", "P:Plain text."]);
  });

  it("replaces the Data Profile table by null-ratio bars", TIMEOUT, async () => {
    await fresh("#n=tables%2Forders");
    const bars = await page.$$eval("#reader .pf .pf-row", (rows) => rows.map((row) => ({
      col: row.querySelector(".pf-col").textContent,
      tip: row.querySelector(".pf-bar").title,
      fill: row.querySelector(".pf-fill").style.width,
      meta: row.querySelector(".pf-meta").textContent,
    })));
    assert.deepEqual(bars, [
      { col: "id", tip: "0% null", fill: "100%", meta: "distinct 100 \u00b7 1\u2026100" },
      { col: "customer_id", tip: "25% null", fill: "75%", meta: "distinct 40 \u00b7 3\u202690" },
      { col: "note", tip: "0% null", fill: "100%", meta: "distinct 0 \u00b7 email" },
    ]);
    const placement = await page.evaluate(() => {
      const h = [...document.querySelectorAll("#reader h2")].find((x) => x.textContent === "Data Profile");
      return { next: h.nextElementSibling.className, tables: document.querySelectorAll("#reader table").length };
    });
    assert.deepEqual(placement, { next: "pf", tables: 1 }, "only the Columns table is left");
  });

  it("leaves a Data Profile without table alone and appends bars where the heading is missing", TIMEOUT, async () => {
    await fresh();
    const decorated = await page.evaluate(() => {
      const profile = [{ column: "sku", nonNull: 1, null: 2, distinct: 1 }];
      docs["tables/products"].profile = profile;
      select("tables/products");
      const products = {
        bars: document.querySelectorAll("#reader .pf").length,
        tables: document.querySelectorAll("#reader table").length,
      };
      docs["notes"].profile = profile;
      select("notes");
      const last = [...document.getElementById("reader").children].slice(-2).map((el) => el.tagName + ":" + el.className + ":" + el.textContent);
      return { products, last, tip: document.querySelector("#reader .pf-bar").title };
    });
    assert.deepEqual(decorated.products, { bars: 0, tables: 2 });
    assert.deepEqual(decorated.last, ["H2::Data Profile", "DIV:pf:skudistinct 1"]);
    assert.equal(decorated.tip, "67% null");
  });

  it("follows concept links inside the reader", TIMEOUT, async () => {
    await fresh("#n=tables%2Forders");
    await page.click('#reader a[href="../shared/nothing.md"]');
    assert.equal(await page.textContent("#reader h1"), "Orders", "a link to an unknown concept does nothing");
    assert.ok((await page.evaluate(() => location.href)).endsWith("index.html#n=tables%2Forders&l=fcose"));
    const external = await page.getAttribute('#reader a[href$="README.md"]', "href");
    assert.equal(external, "https://example.com/README.md");
    await page.click('#reader a[href="../shared/ids.md"]');
    assert.equal(await page.textContent("#reader h1"), "Identifier rules");
    await page.click('#reader a[href="../tables/orders.md"]');
    assert.equal(await page.textContent("#reader h1"), "Orders");
    await page.evaluate(() => select("guides/customer_orders"));
    await page.click('#reader a[href="/tables/orders.md"]');
    assert.equal(await page.textContent("#reader h1"), "Orders");
  });

  it("resolves reader addresses", TIMEOUT, async () => {
    const cases = [
      ["tables/orders", "../shared/ids.md", "shared/ids"],
      ["tables/orders", "customers.md#columns", "tables/customers"],
      ["tables/orders", "/x.md?v=2", "x"],
      ["top", "./a/./b.md", "a/b"],
      ["top", "../../x.md", "x"],
      ["a/b/c", "..//d.md", "a/d"],
    ];
    for (const [source, address, id] of cases) {
      assert.equal(await page.evaluate(([s, a]) => resolveHref(s, a), [source, address]), id, `${address} from ${source}`);
    }
  });

  it("restores the permalink at load", TIMEOUT, async () => {
    await fresh("#n=tables%2Fcustomers&f=CSV%20File%2CUnknown&l=grid&h=see-also");
    const state = await page.evaluate(() => ({
      reader: document.querySelector("#reader h1").textContent,
      layout: document.getElementById("layout").value,
      boxes: ["f-CSV_File", "f-Guide", "f-Report", "show-rel-see-also", "show-rel-references"]
        .map((id) => document.getElementById(id).checked),
      hiddenEdges: cy.edges(".hidden").map((e) => e.id()),
      hash: location.hash,
    }));
    assert.deepEqual(state, {
      reader: "Customers",
      layout: "grid",
      boxes: [true, false, false, false, true],
      hiddenEdges: ["tables/customers|tables/orders|crosslink|see-also|"],
      hash: "#n=tables%2Fcustomers&f=CSV%20File&l=grid&h=see-also",
    });
    assert.deepEqual(await listed(), ["notes", "tables/customers", "tables/orders", "tables/products"]);
  });

  it("without the graph library (CDN page, no network) the navigator and reader still work", TIMEOUT, async () => {
    const cdnPage = session.render("shop", [], { offline: false });
    const offline = await session.open(fileUrl(cdnPage, "#n=tables%2Forders"), { offline: true, ready: null });
    await offline.waitForFunction(() => document.querySelector("#reader h1") !== null);
    assert.equal(await offline.evaluate(() => typeof cytoscape), "undefined");
    assert.equal(await offline.textContent("#reader h1"), "Orders");
    await offline.fill("#search", "quiz");
    assert.deepEqual(await offline.$$eval("#tree li", (lis) => lis.map((li) => li.textContent)), ["tables/orders"]);
    assert.deepEqual(offline.errors, []);
    await offline.close();
  });

  it("without the graph library the graph pane says so and suggests -offline", TIMEOUT, async () => {
    const cdnPage = session.render("shop", ["-threshold", "1"], { offline: false });
    const offline = await session.open(fileUrl(cdnPage, "#n=tables%2Forders"), { offline: true, ready: null });
    await offline.waitForSelector("#graph .graph-unavailable");
    const pane = await offline.textContent("#graph");
    assert.match(pane, /graph library did not load/);
    assert.match(pane, /-offline/);
    assert.equal(await offline.$$eval("#legend", (ls) => ls.length), 0, "no legend without a graph");
    assert.equal(await offline.textContent("#reader h1"), "Orders");
    await offline.selectOption("#layout", "grid");
    await offline.check("#er-mode");
    await offline.click('#tree li[data-id="notes"]');
    assert.equal(await offline.textContent("#reader h1"), "notes");
    assert.equal(await offline.evaluate(() => location.hash), "#n=notes&l=grid");
    assert.deepEqual(offline.errors, []);
    await offline.close();
  });

  it("restores bare ids, ignores undecodable fragments and follows fragment changes", TIMEOUT, async () => {
    await fresh("#tables%2Forders");
    assert.equal(await page.textContent("#reader h1"), "Orders");
    await fresh("#n=%E0%A4%A&f=Guide");
    assert.equal(await page.textContent("#reader"), "Select a concept.");
    assert.equal(await page.isChecked("#f-CSV_File"), true);
    await page.evaluate(() => { location.hash = "n=shared%2Fids&f=Guide"; });
    await page.waitForFunction(() => document.querySelector("#reader h1")?.textContent === "Identifier rules");
    assert.equal(await page.isChecked("#f-CSV_File"), false);
  });
});
