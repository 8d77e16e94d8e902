/*
 * Checks the scan in two layers. Link resolution, link finding, table parsing and rounding run on
 * literal inputs in memory, with no files involved. The fixture tests write a small bundle into a
 * temporary directory, run ScanBundle on it and compare either the whole LintReport or chosen
 * fields. Each fixture test gets its own directory, so files must be written before the scan and
 * no state passes between tests.
 */
#include "quarn/bundle_scan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Folder parts of the source id are stacked first, then the target's. For "a/b" with "../e.md" the
// stack holds "a", ".." pops it and "e" is left; with "../../up.md" the second ".." meets an empty
// stack and is kept. The ".md" suffix is cut from the joined path, so "x/.md" becomes "a/x/".
// "?q=1.md" is refused because nothing remains before the "?".
TEST(ResolveBundleLinkTest, Targets) {
  const struct {
    const char* src;
    const char* target;
    const char* want;
  } cases[] = {
      {"a/b", "other.md#section", "a/other"},
      {"a/b", "other.md?v=2", "a/other"},
      {"a/b", "/c/d.md", "c/d"},
      {"a/b", "../e.md", "e"},
      {"a/b", "./x/./y.md", "a/x/y"},
      {"a/b", "x//y.md", "a/x/y"},
      {"a/b", "../../up.md", "../up"},
      {"b", "../x.md", "../x"},
      {"b", "../../x.md", "../../x"},
      {"b", "c.md", "c"},
      {"b", "//c.md", "c"},
      {"a/b/c", "../../d/e.md", "d/e"},
      {"a/b", "x%20y.md", "a/x%20y"},  // not percent-decoded
      {"a/b", "x/.md", "a/x/"},
      {"b", "/.md", ""},
      // Not concept links.
      {"a/b", "https://example.com/x.md", ""},
      {"a/b", "file://x.md", ""},
      {"a/b", "mailto:someone.md", ""},
      {"a/b", "notes.txt", ""},
      {"a/b", "other.md \"Title\"", ""},
      {"a/b", "#section", ""},
      {"a/b", "?q=1.md", ""},
      {"a/b", "other.MD", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveBundleLink(c.src, c.target), c.want) << c.src << " + " << c.target;
  }
}

// A link's text starts at the first "[" and ends at the first "]", so "[a[b](n.md)" has the text
// "a[b". The target ends at the first ")", which is why "(<)>)" gives just "<". A space between
// "]" and "(" or an empty target makes no link, and the last "(" without a ")" ends the search.
// The lone \xe9 bytes are not valid UTF-8 and must still match.
TEST(FindMarkdownLinksTest, LeftToRightIncludingImages) {
  const std::string body =
      "See [orders](orders.md) and ![img](pic.png), [](empty.md)\n"
      "[a](x.md)[b](y.md) [broken] (z.md) [multi\nline](m.md) [x](<)>)\n"
      "[a[b](n.md) [e]() [f](g.md) [caf\xe9](\xe9t\xe9.md) [open](never";
  // Strings are copied out of the views so that the result can be compared with want directly. The
  // views point into body, which has to outlive the loop.
  std::vector<std::pair<std::string, std::string>> got;
  for (const MarkdownLink& l : FindMarkdownLinks(body)) {
    got.emplace_back(std::string(l.text), std::string(l.target));
  }
  const std::vector<std::pair<std::string, std::string>> want = {
      {"orders", "orders.md"}, {"img", "pic.png"}, {"", "empty.md"},   {"a", "x.md"},
      {"b", "y.md"},           {"multi\nline", "m.md"}, {"x", "<"},
      {"a[b", "n.md"},         {"f", "g.md"},     {"caf\xe9", "\xe9t\xe9.md"},
  };
  EXPECT_EQ(got, want);
  EXPECT_TRUE(FindMarkdownLinks("no links here").empty());
}

TEST(TableCellsTest, SplitAndDividers) {
  using Cells = std::vector<std::string_view>;
  EXPECT_EQ(SplitTableCells("  | a | b c |  "), (Cells{"a", "b c"}));
  // Runs of outer pipes are all stripped, but an inner "||" still yields an empty cell. A
  // backslash does not escape a pipe, so it stays at the end of its cell.
  EXPECT_EQ(SplitTableCells("||a|| b \\| c|"), (Cells{"a", "", "b \\", "c"}));
  EXPECT_EQ(SplitTableCells("| |"), (Cells{""}));
  // In "|---||" both closing pipes are stripped and one divider cell remains. The space in "|---|
  // |" stops the stripping, which leaves a blank second cell that fails the pattern.
  const struct {
    const char* row;
    bool divider;
  } cases[] = {
      {"|---|:--|--:|:-:|", true}, {"| ----- | :---: |", true}, {"|-|", true},
      {"|---||", true},            {"|---| |", false},          {"|--- x|", false},
      {"|::|", false},             {"|-:-|", false},            {"| a |", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDividerRow(c.row), c.divider) << c.row;
}

// When several header cells match, the last one wins: in the third case column 2 is used, not
// column 0. Its rows give an empty cell, "y", and a row too short to reach column 2, hence 3 rows
// with 1 commented. Without a matching header the result is 0 and 0 even though data rows exist.
TEST(CommentStatsTest, Tables) {
  const struct {
    const char* body;
    int64_t total;
    int64_t commented;
  } cases[] = {
      {"# Columns\n\n| Name | Type | Description |\n|---|---|---|\n| id | int | key |\n"
       "| name | text |  |\n",
       2, 1},
      {"# Columns\n\n| Name | Type |\n|---|---|\n| id | int |\n| name | text |\n", 0, 0},
      {"## Columns\n| Comment | Name | comment |\n| --- | --- | --- |\n| x | id | |\n"
       "| | name | y |\n| | short |\n",
       3, 1},
      // A second table's header counts as a data row.
      {"### Columns\n| Name | DESCRIPTION |\n|-|-|\n| a | b |\n\n| Other | Description |\n"
       "|-|-|\n| c | |\n",
       3, 2},
      // The section ends at the next first- or second-level heading.
      {"# Columns\n| Name | Description |\n|-|-|\n| a | b |\n## Notes\n| c | d |\n", 1, 1},
      {"# Summary\n| Name | Description |\n|-|-|\n| a | b |\n", 0, 0},
      {"#Columns\n| Name | Description |\n|-|-|\n| a | b |\n", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    const ColumnStats s = CommentStats(c.body);
    EXPECT_EQ(s.total, c.total) << c.body;
    EXPECT_EQ(s.commented, c.commented) << c.body;
  }
}

TEST(Round1Test, HalfUp) {
  EXPECT_DOUBLE_EQ(Round1(2.0 * 100 / 3), 66.7);
  EXPECT_DOUBLE_EQ(Round1(1.0 * 100 / 3), 33.3);
  EXPECT_DOUBLE_EQ(Round1(1.0 * 100 / 8), 12.5);
  // 6.25 is exact in binary, so this is a true tie: 62.5 + 0.5 truncates to 63, giving 6.3.
  EXPECT_DOUBLE_EQ(Round1(1.0 * 100 / 16), 6.3);
  EXPECT_DOUBLE_EQ(Round1(79.96), 80.0);
  // 799.4 + 0.5 is 799.9, which truncates to 799; 79.96 above reaches 800.1 and carries over to
  // 80.0.
  EXPECT_DOUBLE_EQ(Round1(79.94), 79.9);
  EXPECT_DOUBLE_EQ(Round1(100), 100);
  EXPECT_DOUBLE_EQ(Round1(0), 0);
}

class ScanBundleTest : public ::testing::Test {
 protected:
  ScanBundleTest() {
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a string literal.
    char tmpl[] = "/tmp/quarn-scan-XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  ~ScanBundleTest() override {
    // The error_code overloads report failures without throwing, which matters in a destructor.
    std::error_code ec;
    // Restores access to the top directory only; a test that locks a deeper directory must unlock
    // it itself.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  // Creates parent folders as needed and replaces an existing file. The temporary stream closes at
  // the end of its statement, so the text is on disk before a scan starts.
  void Write(const std::string& rel, const std::string& text) {
    const fs::path p = fs::path(root_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // Type and description are inserted as raw YAML, so a caller that wants a quoted value has to
  // pass the quotes too.
  static std::string Concept(const std::string& type, const std::string& desc,
                             const std::string& body = "") {
    return "---\ntype: " + type + "\ndescription: " + desc + "\n---\n" + body;
  }
  LintReport Scan(int threads = 0) {
    Result<LintReport> r = ScanBundle(root_, ScanOptions{threads});
    // The message is evaluated only when the check fails, so error() is not called on a successful
    // result.
    EXPECT_TRUE(r.has_value()) << r.error().message;
    return r ? *r : LintReport{};
  }
  std::string root_;
};

// log.md is skipped by its base name at any depth. Otherwise sub/log.md, which has no frontmatter,
// would be reported as unparseable.
TEST_F(ScanBundleTest, OnlyIndexAndLog) {
  Write("index.md", "---\nquarn_version: \"0.1\"\n---\n# Bundle\n");
  Write("log.md", "# Log\n");
  Write("sub/log.md", "not a concept");
  EXPECT_EQ(Scan(), LintReport{});
}

TEST_F(ScanBundleTest, LinksDegreesOrphansAndEnrichFirst) {
  // Placeholders a and b have degree 3, placeholder 0 has none.
  Write("a.md", Concept("T", "CSV file a.csv", "[x](c.md) [y](c.md) [z](b.md)"));
  Write("b.md", Concept("T", "CSV file b.csv", "[c](/c.md)\n![self](b.md)"));
  Write("c.md", Concept("T", "Orders", "[up](../c.md) [ext](https://x/y.md) [i](index.md)"));
  Write("0.md", Concept("T", "No description available"));
  Write("d/e.md", Concept("T", "Self only", "[me](e.md#top) [log](../log.md) [bad](bad.md)"));
  Write("d/bad.md", "no frontmatter at all\n");
  Write("index.md", "---\nquarn_version: \"0.1\"\n---\n");
  Write("log.md", "# Log\n");

  LintReport want;
  want.total_concepts = 5;
  want.placeholders = 3;
  want.enriched_concepts = 2;
  want.enriched_pct = 40;
  // Only parsed concepts can be link targets, so index, log and the unparseable d/bad count as
  // broken although their files exist.
  want.broken_links = {"c -> ../c", "c -> index", "d/e -> d/bad", "d/e -> log"};
  // Self-links are dropped and broken links add no degree, which leaves d/e an orphan despite its
  // three links.
  want.orphans = {"0", "d/e"};
  // Highest degree first. Repeated links count each time: a has 3 from its own links, b has 2 (one
  // from a, one to c), and 0 has none.
  want.enrich_first = {"a", "b", "0"};
  want.conformance = {{"concept-unparseable", "d/bad.md",
                       "concept has no parseable YAML frontmatter: missing frontmatter "
                       "boundaries"}};
  EXPECT_EQ(Scan(), want);
}

TEST_F(ScanBundleTest, IndexChecks) {
  Write("index.md", "---\ntitle: x\nquarn_version: \"0.1\"\nauthor: \"<a>\"\n---\n");
  Write("a/index.md", "---\ntitle: sub\n---\n");
  Write("b/index.md", "# no frontmatter\n---\n");
  Write("c/index.md", "---\r\n: [\r\n---\r\n");  // broken YAML still counts
  Write("d/index.md", "---\n");                   // one boundary is none
  std::vector<Finding> want = {
      {"subdir-index-frontmatter", "a/index.md", "subdirectory index.md must not carry frontmatter"},
      {"subdir-index-frontmatter", "c/index.md", "subdirectory index.md must not carry frontmatter"},
      {"root-index-extra-keys", "index.md",
       "root index.md frontmatter must contain only quarn_version (found \"author\")"},
      {"root-index-extra-keys", "index.md",
       "root index.md frontmatter must contain only quarn_version (found \"title\")"},
  };
  // Findings are ordered by path, then rule. The two extra-key findings tie on both and keep the
  // sorted key order, so author precedes title although the file lists title first.
  EXPECT_EQ(Scan().conformance, want);

  const struct {
    const char* root;
    std::vector<Finding> want;
  } roots[] = {
      {"---\ntitle: x\n---\n",
       {{"root-index-extra-keys", "index.md",
         "root index.md frontmatter must contain only quarn_version (found \"title\")"},
        {"root-index-quarn-version", "index.md",
         "root index.md frontmatter is missing quarn_version"}}},
      {"\n---\nquarn_version: \"0.1\"\n---\n",
       {{"root-index-quarn-version", "index.md",
         "root index.md must declare quarn_version in frontmatter"}}},
      {"---\nquarn_version: [\n---\n",
       {{"root-index-quarn-version", "index.md",
         "root index.md frontmatter is missing quarn_version"}}},
      {"---\n---\n",
       {{"root-index-quarn-version", "index.md",
         "root index.md frontmatter is missing quarn_version"}}},
      {"---\nquarn_version: 7\n---\n", {}},
  };
  // These two would add their own findings to every result below. The index files in b and d yield
  // none and can stay.
  fs::remove_all(fs::path(root_) / "a");
  fs::remove_all(fs::path(root_) / "c");
  for (const auto& c : roots) {
    Write("index.md", c.root);
    EXPECT_EQ(Scan().conformance, c.want) << c.root;
  }
}

TEST_F(ScanBundleTest, UnreadableFilesBecomeFindings) {
  Write(".git/hidden.md", Concept("", "Hidden", "\n# Columns\n| Name | Comment |\n|-|-|\n| a | b |\n"));
  Write("broken.md", "---\ntype: [\n---\n");
  fs::create_symlink("missing-target.md", fs::path(root_) / "dangling.md");
  fs::create_directory(fs::path(root_) / "dir.md");
  fs::create_directory_symlink(".git", fs::path(root_) / "linked");  // not followed
  // The walk does not descend into the link, but its name ends in ".md", so it becomes a concept
  // task whose read fails.
  fs::create_directory_symlink(".git", fs::path(root_) / "linked.md");  // read, fails
  ASSERT_EQ(mkfifo((root_ + "/pipe.md").c_str(), 0644), 0);  // never opened, so no hang
  const LintReport r = Scan();
  // Following either directory link would count hidden.md again.
  EXPECT_EQ(r.total_concepts, 1);
  EXPECT_EQ(r.missing_type, std::vector<std::string>{".git/hidden"});
  EXPECT_EQ(r.columns_total, 1);
  EXPECT_EQ(r.columns_commented_pct, 100);
  // Fatal on a mismatch, because the checks below index up to element 4.
  ASSERT_EQ(r.conformance.size(), 5u);
  EXPECT_EQ(r.conformance[0].rule, "concept-missing-type");
  EXPECT_EQ(r.conformance[0].path, ".git/hidden.md");
  EXPECT_EQ(r.conformance[1].path, "broken.md");
  EXPECT_TRUE(r.conformance[1].detail.starts_with("concept has no parseable YAML frontmatter: "));
  EXPECT_EQ(r.conformance[2].detail, "concept has no parseable YAML frontmatter: open " + root_ +
                                         "/dangling.md: no such file or directory");
  EXPECT_EQ(r.conformance[3].detail, "concept has no parseable YAML frontmatter: read " + root_ +
                                         "/linked.md: is a directory");
  EXPECT_EQ(r.conformance[4].detail, "concept has no parseable YAML frontmatter: open " + root_ +
                                         "/pipe.md: not a regular file");
}

TEST_F(ScanBundleTest, WalkErrorsAndLinkedRoot) {
  Result<LintReport> missing = ScanBundle(root_ + "/nope");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "lstat " + root_ + "/nope: no such file or directory");

  Write("real/a.md", Concept("T", "A"));
  fs::create_directory_symlink("real", fs::path(root_) / "link");
  Result<LintReport> linked = ScanBundle(root_ + "/link");
  ASSERT_TRUE(linked.has_value());
  EXPECT_EQ(*linked, LintReport{});
  // With a trailing slash lstat resolves the link to its directory, so the symbolic link check
  // does not apply and the concept is found.
  ASSERT_TRUE(ScanBundle(root_ + "/link/").has_value());
  EXPECT_EQ(ScanBundle(root_ + "/link/")->total_concepts, 1);

  Result<LintReport> file = ScanBundle(root_ + "/real/a.md");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().message, "open " + root_ + "/real/a.md: not a directory");

  if (geteuid() != 0) {  // root reads every directory
    fs::create_directory(fs::path(root_) / "real/locked");
    chmod((root_ + "/real/locked").c_str(), 0);
    Result<LintReport> locked = ScanBundle(root_ + "/real");
    // Unlocked before the assertion, since a failing ASSERT returns at once and would leave the
    // directory locked for cleanup.
    chmod((root_ + "/real/locked").c_str(), 0755);
    ASSERT_FALSE(locked.has_value());
    EXPECT_EQ(locked.error().message, "open " + root_ + "/real/locked: permission denied");
  }
}

TEST_F(ScanBundleTest, SameReportOnAnyNumberOfThreads) {
  auto name = [](int dir, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "t%d/c%d", dir, n);
    return std::string(buf);
  };
  // Each file links to the next one and to a missing gone page. The last file's next link names
  // c300, which does not exist, so 300 + 1 links are broken.
  for (int i = 0; i < 300; ++i) {
    char body[128];
    std::snprintf(body, sizeof body, "[n](/%s.md) [g](/gone%d.md)\n",
                  name((i + 1) % 7, i + 1).c_str(), i % 5);
    Write(name(i % 7, i) + ".md",
          Concept(i % 11 ? "T" : "\"\"", i % 3 ? "Enriched" : "CSV file x", body));
    // The directory number is a single digit, so the first three characters are the folder with
    // its slash, such as "t1/".
    if (i % 50 == 0) Write(name(i % 7, 0).substr(0, 3) + "index.md", "---\na: 1\n---\n");
  }
  // One thread takes the plain loop and serves as the reference for the thread pool. 300 concepts
  // and 6 index files exceed the batch size of 16, so several workers can take part.
  const LintReport one = Scan(1);
  EXPECT_EQ(one.total_concepts, 300);
  EXPECT_EQ(one.broken_links.size(), 301u);
  EXPECT_EQ(Scan(8), one);
  EXPECT_EQ(Scan(0), one);
}

}  // namespace
}  // namespace quarn
