// Photographs a rendered viewer page with one concept selected, once its
// layout has finished: node screenshot.js PAGE.html OUT.png [CONCEPT-ID]
"use strict";

const path = require("node:path");
const { launch, openPage, fileUrl } = require("./harness");

async function main() {
  const [pageFile, outFile, conceptId = "tables/orders"] = process.argv.slice(2);
  if (!pageFile || !outFile) throw new Error("usage: node screenshot.js PAGE.html OUT.png [CONCEPT-ID]");
  const context = await launch({ viewport: { width: 1440, height: 810 } });
  try {
    const page = await openPage(context, fileUrl(path.resolve(pageFile)));
    // Select first (its centring cut short), then lay out and fit, so that
    // the picture shows the whole graph.
    await page.evaluate((id) => new Promise((resolve) => {
      select(id);
      cy.stop(true, true);
      runLayout(selectedLayout());
      currentLayout.one("layoutstop", resolve);
    }), conceptId);
    await page.waitForFunction(() => !cy.animated() && !cy.nodes().some((n) => n.animated()));
    // Two frames so that the last positions are painted.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    if (page.errors.length) throw new Error("page errors: " + page.errors.join("; "));
    await page.screenshot({ path: outFile });
  } finally {
    await context.close();
  }
}

main().catch((err) => {
  console.error(err.message || err);
  process.exit(1);
});
