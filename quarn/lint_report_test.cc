/*
 * Pins both printed forms of a lint report character by character, so a change of wording, order
 * or spacing has to be made here too. One filled report serves the text and the JSON test, and a
 * default-constructed one shows what each form does with nothing to report. The reports are filled
 * by hand; no scan runs.
 */
#include "quarn/lint_report.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// The numbers agree with each other: 2 of 3 concepts is 66.7 percent and 1 of 4 columns is 25. The
// last detail holds quotes and <&> to show that JSON escapes them and the text form does not.
LintReport FullReport() {
  LintReport r;
  r.total_concepts = 3;
  r.placeholders = 1;
  r.enriched_concepts = 2;
  r.enriched_pct = 66.7;
  r.columns_total = 4;
  r.columns_commented = 1;
  r.columns_commented_pct = 25;
  r.broken_links = {"a -> b", "c -> ../x"};
  r.missing_type = {"c"};
  r.orphans = {"c"};
  // Deliberately not alphabetical, so a printer that sorted this list would fail the tests.
  r.enrich_first = {"b", "a"};
  r.conformance = {{"concept-missing-type", "c.md", "concept frontmatter has an empty `type`"},
                   {"root-index-extra-keys", "index.md",
                    "root index.md frontmatter must contain only quarn_version (found \"<&>\")"}};
  return r;
}

TEST(TextReportTest, EmptyReport) {
  // The fixed lines appear with zero counts, while the columns, conformance and enrich-first
  // sections are absent.
  EXPECT_EQ(TextReport(LintReport{}),
            "bundle is 0.0% enriched (placeholders: 0, broken links: 0, orphans: 0, "
            "conformance: 0)\n"
            "- concepts: 0 (0 enriched, 0 placeholder)\n"
            "- concepts missing type: 0\n"
            "- orphan nodes (no cross-links): 0\n"
            "- broken cross-links: 0\n");
}

TEST(TextReportTest, EveryOptionalLine) {
  // Every section has content here. 25 is printed as 25.0%, and the indented entries follow the
  // order of their lists.
  EXPECT_EQ(TextReport(FullReport()),
            "bundle is 66.7% enriched (placeholders: 1, broken links: 2, orphans: 1, "
            "conformance: 2)\n"
            "- concepts: 3 (2 enriched, 1 placeholder)\n"
            "- columns commented: 1/4 (25.0%)\n"
            "- concepts missing type: 1\n"
            "- orphan nodes (no cross-links): 1\n"
            "- broken cross-links: 2\n"
            "    a -> b\n"
            "    c -> ../x\n"
            "- conformance violations: 2\n"
            "    [concept-missing-type] c.md: concept frontmatter has an empty `type`\n"
            "    [root-index-extra-keys] index.md: root index.md frontmatter must contain only "
            "quarn_version (found \"<&>\")\n"
            "- enrich first (most-referenced placeholders): 2\n"
            "    b\n"
            "    a\n");
}

TEST(TextReportTest, PercentagesWithOneDecimal) {
  LintReport r;
  r.total_concepts = r.enriched_concepts = 2;
  r.enriched_pct = 100;
  r.columns_commented_pct = 0;  // no columns line while the total is 0
  // The compared prefix is exactly 25 characters long; the rest of the line is left to the tests
  // above.
  EXPECT_EQ(TextReport(r).substr(0, 25), "bundle is 100.0% enriched");
  // The word occurs only in the optional line, so its absence from the whole text proves that the
  // line was skipped.
  EXPECT_EQ(TextReport(r).find("columns"), std::string::npos);
}

TEST(JsonReportTest, EmptyListsAreNull) {
  // Keys stay present in an empty report: numbers as 0, without a decimal, and lists as null.
  EXPECT_EQ(JsonReport(LintReport{}),
            "{\n"
            "  \"total_concepts\": 0,\n"
            "  \"placeholders\": 0,\n"
            "  \"enriched_concepts\": 0,\n"
            "  \"enriched_pct\": 0,\n"
            "  \"columns_total\": 0,\n"
            "  \"columns_commented\": 0,\n"
            "  \"columns_commented_pct\": 0,\n"
            "  \"broken_links\": null,\n"
            "  \"missing_type\": null,\n"
            "  \"orphans\": null,\n"
            "  \"enrich_first\": null,\n"
            "  \"conformance\": null\n"
            "}\n");
}

TEST(JsonReportTest, ListsNumbersAndEscaping) {
  LintReport r = FullReport();
  // Replaces 25 with 100 to show that a whole percentage has no decimal in JSON, where the text
  // form would print 100.0.
  r.columns_commented_pct = 100;
  EXPECT_EQ(JsonReport(r),
            "{\n"
            "  \"total_concepts\": 3,\n"
            "  \"placeholders\": 1,\n"
            "  \"enriched_concepts\": 2,\n"
            "  \"enriched_pct\": 66.7,\n"
            "  \"columns_total\": 4,\n"
            "  \"columns_commented\": 1,\n"
            "  \"columns_commented_pct\": 100,\n"
            "  \"broken_links\": [\n"
            "    \"a -\\u003e b\",\n"
            "    \"c -\\u003e ../x\"\n"
            "  ],\n"
            "  \"missing_type\": [\n"
            "    \"c\"\n"
            "  ],\n"
            "  \"orphans\": [\n"
            "    \"c\"\n"
            "  ],\n"
            "  \"enrich_first\": [\n"
            "    \"b\",\n"
            "    \"a\"\n"
            "  ],\n"
            "  \"conformance\": [\n"
            "    {\n"
            "      \"rule\": \"concept-missing-type\",\n"
            "      \"path\": \"c.md\",\n"
            "      \"detail\": \"concept frontmatter has an empty `type`\"\n"
            "    },\n"
            "    {\n"
            "      \"rule\": \"root-index-extra-keys\",\n"
            "      \"path\": \"index.md\",\n"
            "      \"detail\": \"root index.md frontmatter must contain only quarn_version "
            "(found \\\"\\u003c\\u0026\\u003e\\\")\"\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

}  // namespace
}  // namespace quarn
