/*
 * Exercises the reader documents from small pieces up to the whole: row splitting and escaping,
 * then the column and profile parsers, the Markdown renderer, and last buildDocs, which combines
 * them for a model. Inputs are literal Markdown strings, so the expectations spell out which
 * malformed tables are tolerated and which yield nothing. The parsers see only body text; facts
 * that depend on the graph, such as foreign keys, appear only in the buildDocs test.
 */
#include "docs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quarn::viz {
namespace {

TEST(SplitTableRowTest, Cases) {
  EXPECT_EQ(splitTableRow("  | a | b |c| "), (std::vector<std::string>{"a", "b", "c"}));
  // Every outer bar goes, not just one per side; stripping a single bar would leave empty cells
  // around "x".
  EXPECT_EQ(splitTableRow("||x||"), (std::vector<std::string>{"x"}));
  // The backslash stays behind in the first cell, because the split ignores escaping.
  EXPECT_EQ(splitTableRow(R"(| a\|b | c |)"), (std::vector<std::string>{"a\\", "b", "c"}));
  // An inner empty cell is kept, since dropping it would shift "c" under the wrong header.
  EXPECT_EQ(splitTableRow("| a |  | c |"), (std::vector<std::string>{"a", "", "c"}));
}

TEST(HtmlEscapeTest, EscapesMarkupAndRepairsUtf8) {
  // Quotes pass through unchanged, so the result suits element content rather than attribute
  // values.
  EXPECT_EQ(htmlEscape("a < b && c > \"d\" 'e'"), "a &lt; b &amp;&amp; c &gt; \"d\" 'e'");
  // The two-byte "é" is valid and survives, while the lone 0xff byte becomes the three bytes of
  // U+FFFD.
  EXPECT_EQ(htmlEscape("caf\xc3\xa9 \xff!"), "caf\xc3\xa9 \xef\xbf\xbd!");
}

// Six rows follow the header and three become columns: the separator, the row with a blank name
// and the row named "---" are skipped. The next heading ends the section, so "| x |" is not read
// as a column.
TEST(ParseColumnsTest, Table) {
  const std::string body =
      "# Orders\n\n# Columns\n\n| Name | Type | Primary Key | Nullable |\n|---|---|---|---|\n"
      "| id | integer | YES | no |\n| customer_id | integer | no | Yes |\n|  | text | | |\n"
      "| --- | x | | |\n| note |\n\n## Data Profile\n| x |\n";
  std::vector<Column> cols = parseColumns(body);
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].name, "id");
  EXPECT_EQ(cols[0].type, "integer");
  EXPECT_TRUE(cols[0].pk);
  EXPECT_FALSE(cols[0].nullable);
  EXPECT_EQ(cols[1].name, "customer_id");
  EXPECT_FALSE(cols[1].pk);
  EXPECT_TRUE(cols[1].nullable);
  EXPECT_EQ(cols[2].name, "note");  // short row: missing cells read ""
  EXPECT_EQ(cols[2].type, "");
  // The parser leaves fk unset; buildDocs fills it in from the model's edges.
  EXPECT_FALSE(cols[0].fk);
}

// The table has no separator row and still parses. "YÉS" fails because an accented letter is no
// case form of "E", and "yess" fails because the whole cell has to match.
TEST(ParseColumnsTest, LetterCaseBeyondAscii) {
  // Header cells lower-case the Kelvin sign to "k"; "yes" matches its long-s
  // spelling, which is a case form of "s".
  std::vector<Column> cols = parseColumns(
      "## Columns\n| Name | Primary \u212Aey | Nullable |\n| a | YE\u017F | ye\u017F |\n"
      "| b | Y\u00C9S | yess |\n");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_TRUE(cols[0].pk);
  EXPECT_TRUE(cols[0].nullable);
  EXPECT_FALSE(cols[1].pk);
  EXPECT_FALSE(cols[1].nullable);
}

// A missing section or a header with neither Name nor Type gives an empty list, not an error.
// Together with the tests above, this shows the Columns heading accepted at levels one, two and
// three.
TEST(ParseColumnsTest, UnusableTables) {
  EXPECT_TRUE(parseColumns("no section").empty());
  EXPECT_TRUE(parseColumns("## Columns\n| Field | Kind |\n| id | int |\n").empty());
  // An escaped bar splits: the type moves into the next table column.
  std::vector<Column> cols = parseColumns("### Columns\n| Name | Type |\n| a\\|b | int |\n");
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_EQ(cols[0].name, "a\\");
  EXPECT_EQ(cols[0].type, "b");
}

// A count that is not a plain number reads as 0, so "1,204" is 0 and not 1 or 1204, while a
// leading plus is accepted. Numbers beyond 64 bits clamp to the nearest limit instead of wrapping.
// The "neg" row stops after Distinct, and its remaining cells are simply absent.
TEST(ParseProfileTest, CountsAndOptionalCells) {
  const std::string body =
      "## Data Profile\n\n| Column | Non-Null | Null | Distinct | Min | Max | Semantic |\n"
      "|---|---|---|---|---|---|---|\n"
      "| id | 10 | 0 | 10 | 1 | 10 | id |\n"
      "| amount | 1,204 | +3 | 99999999999999999999 |  | 7 |  |\n"
      "| neg | -99999999999999999999 | x | 2 |\n"
      "\n- `a` (3)\n- | b | c |\n";
  std::vector<ProfileRow> rows = parseProfile(body);
  ASSERT_EQ(rows.size(), 3u);  // the Values list lines are no rows
  EXPECT_EQ(rows[0].column, "id");
  EXPECT_EQ(rows[0].non_null, 10);
  EXPECT_EQ(rows[0].semantic, "id");
  EXPECT_EQ(rows[1].non_null, 0);
  EXPECT_EQ(rows[1].null, 3);
  EXPECT_EQ(rows[1].distinct, INT64_MAX);
  EXPECT_EQ(rows[1].min, "");
  EXPECT_EQ(rows[1].max, "7");
  EXPECT_EQ(rows[2].non_null, INT64_MIN);
  EXPECT_EQ(rows[2].null, 0);
}

// Unlike Columns, the profile heading has to be level two. The second table has the right heading
// but lacks a "Column" header, which also yields no rows.
TEST(ParseProfileTest, OnlySecondLevelHeading) {
  EXPECT_TRUE(parseProfile("# Data Profile\n| Column | Null |\n| a | 1 |\n").empty());
  EXPECT_TRUE(parseProfile("## Data Profile\n| Name | Null |\n| a | 1 |\n").empty());
}

TEST(RenderMarkdownTest, GithubExtensions) {
  EXPECT_EQ(renderMarkdown("| a | b |\n|---|---|\n| 1 | 2 |\n"),
            "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n"
            "<tr>\n<td>1</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>\n");
  EXPECT_EQ(renderMarkdown("~~old~~ www.example.com\nnext"),
            "<p><del>old</del> <a href=\"http://www.example.com\">www.example.com</a>\nnext</p>\n");
  EXPECT_EQ(renderMarkdown("- [x] done\n"),
            "<ul>\n<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> done</li>\n</ul>\n");
  EXPECT_EQ(renderMarkdown("# Title\n"), "<h1>Title</h1>\n");
}

// A script block disappears together with its text, whereas inline markup loses only the tags: the
// "b" between them remains.
TEST(RenderMarkdownTest, SafeMode) {
  EXPECT_EQ(renderMarkdown("<script>alert(1)</script>\n"), "<!-- raw HTML omitted -->\n");
  EXPECT_EQ(renderMarkdown("a <b onclick=\"x\">b</b>"),
            "<p>a <!-- raw HTML omitted -->b<!-- raw HTML omitted --></p>\n");
  struct Case {
    const char* md;
    const char* html;
  };
  // A refused scheme empties the href but keeps the link and its text. Schemes compare without
  // regard to case. Data URLs are decided by media type: PNG and SVG images pass, even as a link
  // target, and text/html does not.
  const Case cases[] = {
      {"[x](javascript:alert(1))", "<p><a href=\"\">x</a></p>\n"},
      {"[x](JavaScript:alert(1))", "<p><a href=\"\">x</a></p>\n"},
      {"[x](vbscript:x)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](file:///etc/passwd)", "<p><a href=\"\">x</a></p>\n"},
      {"[x](data:text/html;base64,AA)", "<p><a href=\"\">x</a></p>\n"},
      {"![i](data:image/png;base64,AA)", "<p><img src=\"data:image/png;base64,AA\" alt=\"i\"></p>\n"},
      {"![i](data:image/svg+xml;base64,PHN2Zz4=)",
       "<p><img src=\"data:image/svg+xml;base64,PHN2Zz4=\" alt=\"i\"></p>\n"},
      {"[s](DATA:image/svg+xml,x)", "<p><a href=\"DATA:image/svg+xml,x\">s</a></p>\n"},
      {"[x](https://example.com/a.md)", "<p><a href=\"https://example.com/a.md\">x</a></p>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(renderMarkdown(c.md), c.html) << c.md;
}

// Body text that looks like a marker has to come out literally, while the real SVG address in the
// same paragraph is still kept.
TEST(RenderMarkdownTest, SvgMarkerTextInBodyStays) {
  const std::string body =
      "data:image/png;quarn-svg-; ![i](data:image/svg+xml,x)";
  EXPECT_EQ(renderMarkdown(body),
            "<p>data:image/png;quarn-svg-; <img src=\"data:image/svg+xml,x\" alt=\"i\"></p>\n");
}

TEST(BuildDocsTest, HeaderFactsAndForeignKeys) {
  ConceptDoc orders;
  orders.frontmatter.type = "table";
  orders.frontmatter.description = "d";
  orders.frontmatter.tags = {"t"};
  orders.frontmatter.timestamp = "2024-01-01T00:00:00Z";
  orders.frontmatter.generated = GeneratedInfo{"quarn-csv", "2024-02-02T00:00:00Z"};
  // The two column names differ only in letter case, which lets the edges below show how labels
  // are matched.
  orders.body = "# Columns\n| Name | Type |\n|---|---|\n| customer_id | int |\n| Customer_Id | int |\n";
  ConceptDoc named;
  named.frontmatter.title = "Named";
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  concepts.emplace_back("tables/orders", orders);
  concepts.emplace_back("named", named);
  Model m = AssembleModel("b", std::move(concepts), 0);
  // Edges are added by hand, so the result does not depend on link extraction. The "references"
  // edge counts although its diff is "removed"; the "see-also" edge does not, and the first label
  // does not match "Customer_Id" by ignoring case.
  m.edges.push_back(Edge{"tables/orders", "x", "crosslink", "references", "customer_id", "removed"});
  m.edges.push_back(Edge{"tables/orders", "y", "crosslink", "see-also", "Customer_Id", ""});

  std::map<std::string, Doc> docs = buildDocs(m);
  ASSERT_EQ(docs.size(), 2u);
  const Doc& d = docs.at("tables/orders");
  // Without a title in the frontmatter, the concept id stands in.
  EXPECT_EQ(d.title, "tables/orders");
  EXPECT_EQ(d.type, "table");
  // The generation time wins over the frontmatter's own timestamp when both are set.
  EXPECT_EQ(d.timestamp, "2024-02-02T00:00:00Z");
  EXPECT_EQ(d.trust_tier, "unverified");
  EXPECT_EQ(d.tags, (std::vector<std::string>{"t"}));
  ASSERT_EQ(d.columns.size(), 2u);
  EXPECT_TRUE(d.columns[0].fk);
  EXPECT_FALSE(d.columns[1].fk);
  EXPECT_TRUE(d.profile.empty());
  EXPECT_EQ(docs.at("named").title, "Named");
  EXPECT_EQ(docs.at("named").body_html, "");
}

}  // namespace
}  // namespace quarn::viz
