// Pages rendered as a diff against an older bundle and as a federation.
"use strict";

const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { FIXTURES, fileUrl, browserSession } = require("./harness");

const SUITE = { timeout: 240000 };
const TIMEOUT = { timeout: 30000 };

describe("diff and federated pages", SUITE, () => {
  const session = browserSession();

  it("draws diff marks and skips edges whose end is missing", TIMEOUT, async () => {
    const pageFile = session.render("shop", ["-diff", path.join(FIXTURES, "shop-old")]);
    const page = await session.open(fileUrl(pageFile));
    const seen = await page.evaluate(() => {
      const n = (id) => cy.getElementById(id);
      const island = JSON.parse(document.getElementById("quarn-data").textContent);
      return {
        pageEdges: island.edges.length,
        danglingInPage: island.edges.filter((e) => e.source === "archive" || e.target === "archive").length,
        graphEdges: cy.edges().length,
        removedWidth: n("archive/legacy").width(),
        removed: [n("archive/legacy").style("border-style"), n("archive/legacy").style("opacity"), n("archive/legacy").style("border-color")],
        added: [n("notes").style("border-width"), n("notes").style("border-color")],
        changed: n("tables/orders").style("border-color"),
        removedEdge: cy.getElementById("archive/legacy|tables/orders|crosslink||removed").style("line-style"),
        addedEdge: cy.getElementById("tables|tables/products|containment||added").style("width"),
      };
    });
    assert.equal(seen.danglingInPage, 2);
    assert.equal(seen.graphEdges, seen.pageEdges - 1 - seen.danglingInPage, "one repeated id and two dangling edges left out");
    assert.equal(seen.removedWidth, 14, "degree 0 draws as degree 1");
    assert.deepEqual(seen.removed, ["dashed", "0.6", "rgb(217,83,79)"]);
    assert.deepEqual(seen.added, ["4px", "rgb(63,174,107)"]);
    assert.equal(seen.changed, "rgb(224,161,6)");
    assert.equal(seen.removedEdge, "dashed");
    assert.equal(seen.addedEdge, "3px");
    await page.evaluate(() => { cy.getElementById("archive/legacy").emit("tap"); });
    assert.equal(await page.$eval("#reader", (r) => r.innerHTML), '<p class="empty">archive/legacy</p>');
    await page.check("#er-mode");
    assert.equal(await page.evaluate(() => cy.getElementById("notes").data("diff")), undefined, "ER mode drops diff marks");
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it("federated reader links stay inside the linking concept's bundle", TIMEOUT, async () => {
    const pageFile = session.render("shop", ["-bundles", path.join(FIXTURES, "crm")]);
    const page = await session.open(fileUrl(pageFile, "#n=shop%3Aguides%2Fcustomer_orders"));
    const selectedAfter = async (address) => {
      await page.click(`#reader a[href="${address}"]`);
      return page.evaluate(() => [selectedId, document.querySelector("#reader h1").textContent]);
    };
    assert.deepEqual(await selectedAfter("/tables/orders.md"), ["shop:tables/orders", "Orders"], "root-absolute link");
    assert.deepEqual(await selectedAfter("../shared/ids.md"), ["shop:shared/ids", "Identifier rules"], "link climbing to the root");
    await page.evaluate(() => select("crm:leads"));
    assert.deepEqual(await selectedAfter("people/contacts.md"), ["crm:people/contacts", "Contacts"], "relative link in the other bundle");
    const resolved = await page.evaluate(() => [resolveHref("crm:leads", "/tables/orders.md"), resolveHref("shop:b/c", "../../x.md")]);
    assert.deepEqual(resolved, ["crm:tables/orders", "shop:x"]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it("federates bundles: cluster roots expand together, tracing across bundles finds no path", TIMEOUT, async () => {
    const pageFile = session.render("shop", ["-bundles", path.join(FIXTURES, "crm")]);
    const page = await session.open(fileUrl(pageFile));
    const tap = (id) => page.evaluate((nodeId) => { cy.getElementById(nodeId).emit("tap"); }, id);
    const shownConcepts = () => page.evaluate(() =>
      cy.nodes('[kind = "concept"]').filter((n) => n.style("display") !== "none").map((n) => n.id()).sort());
    await page.check("#cluster");
    assert.deepEqual(await shownConcepts(), []);
    await tap("shop:__root__");
    assert.deepEqual(await shownConcepts(), ["crm:leads", "shop:b", "shop:notes"]);
    await page.uncheck("#cluster");
    await page.click("#trace");
    await tap("shop:tables/orders");
    await tap("crm:people/contacts");
    const traced = await page.evaluate(() => ({
      traced: cy.elements(".traced").map((e) => e.id()),
      undimmed: cy.nodes().not(".dim").map((n) => n.id()),
    }));
    assert.deepEqual(traced, { traced: ["crm:people/contacts"], undimmed: ["crm:people/contacts"] });
    await page.click("#trace");
    await tap("crm:leads");
    await tap("crm:people/contacts");
    assert.deepEqual(await page.evaluate(() => cy.nodes(".traced").map((n) => n.id()).sort()), ["crm:leads", "crm:people/contacts"]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
