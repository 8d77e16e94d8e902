/*
 * Checks the path and heading helpers and the graph assembly on documents built in memory, then
 * BuildModel on real files in a temporary directory. Nodes and edges are flattened to strings and
 * compared as whole lists, so a change of order fails as surely as a missing entry. The assembly
 * tests pass 0 as the time and do not depend on the clock.
 */
#include "model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <utility>
#include <vector>

namespace quarn::viz {
namespace {

ConceptDoc Doc(std::string title = "") {
  ConceptDoc d;
  d.frontmatter.type = "table";
  d.frontmatter.title = std::move(title);
  return d;
}

// Writes a node as kind:id@dir, so "concept:b/c@b" sits in "b" and "concept:b@" at the top level.
// The kind tells apart nodes that share an id.
std::vector<std::string> Ids(const Model& m) {
  std::vector<std::string> ids;
  for (const Node& n : m.nodes) ids.push_back(n.kind + ":" + n.id + "@" + n.dir);
  return ids;
}

std::vector<std::string> Edges(const Model& m) {
  std::vector<std::string> out;
  for (const Edge& e : m.edges) out.push_back(e.source + ">" + e.target);
  return out;
}

TEST(PathDirTest, Cases) {
  EXPECT_EQ(pathDir("tables/archive/x"), "tables/archive");
  EXPECT_EQ(pathDir("x"), "");
  // The parent cleans to "/", which counts as the top level.
  EXPECT_EQ(pathDir("/x"), "");
  EXPECT_EQ(pathDir("a/./b/c"), "a/b");
  EXPECT_EQ(pathDir(""), "");
}

TEST(FirstHeadingTest, Cases) {
  // The first heading wins whatever its level, so "##" beats the later "#".
  EXPECT_EQ(firstHeading("intro\n## Sales Catalog\n# Other\n"), "Sales Catalog");
  EXPECT_EQ(firstHeading("  ###   Spaced  \n"), "Spaced");
  EXPECT_EQ(firstHeading("#\n# Later\n"), "");  // a lone "#" is the first heading
  EXPECT_EQ(firstHeading("no heading\n"), "");
  EXPECT_EQ(firstHeading("#NoSpace"), "NoSpace");
}

TEST(AssembleModelTest, SharedConceptAndDirectoryIds) {
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  concepts.emplace_back("a", Doc());
  concepts.emplace_back("b/c", Doc());
  // The id "b" now names both a concept and the directory that "b/c" needs.
  concepts.emplace_back("b", Doc("Bee"));
  Model m = AssembleModel("shop", std::move(concepts), 0);
  EXPECT_EQ(Ids(m), (std::vector<std::string>{"concept:a@", "concept:b/c@b", "concept:b@",
                                              "directory:b@", "root:__root__@"}));
  // The two equal "__root__>b" edges belong to concept b and directory b; edges carry ids only, so
  // the pair looks the same.
  EXPECT_EQ(Edges(m), (std::vector<std::string>{"__root__>a", "b>b/c", "__root__>b", "__root__>b"}));
  EXPECT_EQ(m.nodes[0].title, "a");
  EXPECT_EQ(m.nodes[2].title, "Bee");
  // A directory takes its title from its id, even when a concept with that id is titled "Bee".
  EXPECT_EQ(m.nodes[3].title, "b");
  EXPECT_EQ(m.nodes[4].title, "shop");
  EXPECT_EQ(m.root_title, "shop");
  EXPECT_EQ(m.nodes[0].trust_tier, "unverified");
  for (const Node& n : m.nodes) EXPECT_EQ(n.degree, 0);
}

TEST(AssembleModelTest, DeepDirectoryChainAndEmptyBundle) {
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  concepts.emplace_back("x/y/z", Doc());
  Model m = AssembleModel("b", std::move(concepts), 0);
  // No concept lies directly in "x"; its node exists because markDirChain climbs from "x/y".
  EXPECT_EQ(Ids(m), (std::vector<std::string>{"concept:x/y/z@x/y", "directory:x@", "directory:x/y@x",
                                              "root:__root__@"}));
  // Edges follow node order, so the concept's edge comes before those of the directories above it.
  EXPECT_EQ(Edges(m), (std::vector<std::string>{"x/y>x/y/z", "__root__>x", "x>x/y"}));

  Model empty = AssembleModel(".", {}, 0);
  EXPECT_EQ(Ids(empty), (std::vector<std::string>{"root:__root__@"}));
  EXPECT_TRUE(empty.edges.empty());
}

TEST(AssembleModelTest, CopiesFrontmatterFacts) {
  ConceptDoc d = Doc("Orders");
  d.frontmatter.description = "All orders";
  d.frontmatter.resource = "db://orders";
  d.frontmatter.tags = {"sales", "core"};
  d.frontmatter.status = "draft";
  // The "human:" entry is what the "human-reviewed" tier below rests on; documents without entries
  // came out "unverified" above.
  d.frontmatter.verified = {VerifiedEntry{"human:ana", "2024-01-01"}};
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  concepts.emplace_back("tables/orders", d);
  Model m = AssembleModel("b", std::move(concepts), 0);
  const Node& n = m.nodes[0];
  EXPECT_EQ(n.type, "table");
  EXPECT_EQ(n.description, "All orders");
  EXPECT_EQ(n.resource, "db://orders");
  EXPECT_EQ(n.tags, (std::vector<std::string>{"sales", "core"}));
  EXPECT_EQ(n.status, "draft");
  EXPECT_EQ(n.trust_tier, "human-reviewed");
  EXPECT_EQ(n.dir, "tables");
  ASSERT_TRUE(m.concepts.contains("tables/orders"));
}

}  // namespace
}  // namespace quarn::viz

namespace quarn::viz {
namespace {

class BuildModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/quarn-viz-model-XXXXXX";
    // A fatal failure in SetUp keeps the test body from running with an empty dir_.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // remove_all deletes symbolic links themselves and does not follow them.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& rel, const std::string& text) {
    const std::filesystem::path p = std::filesystem::path(dir_) / rel;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the text is written before
    // BuildModel reads it.
    std::ofstream(p) << text;
  }
  std::string dir_;
};

TEST_F(BuildModelTest, WalksFilesAndWarnsAboutUnreadableOnes) {
  Write("index.md", "---\nquarn_version: \"1\"\n---\n#\n## Later\n");
  // Only the exact name "index.md" is skipped, so this one is a concept. The test needs a file
  // system that tells letter case apart.
  Write("Index.md", "---\ntype: a\n---\n");
  Write("README.md", "---\ntype: b\n---\n");
  // The extension is matched by case as well: this file gives neither a node nor a warning.
  Write("a.MD", "---\ntype: c\n---\n");
  // The skip rule holds below the root too. With only index.md and log.md inside, "notes" gets no
  // directory node.
  Write("notes/index.md", "---\ntype: d\n---\n# Notes title\n");
  Write("notes/log.md", "---\ntype: e\n---\n");
  Write("bad/x.md", "no frontmatter\n");
  Write(".hidden/y.md", "---\ntype: f\n---\n");
  // The walk still reports the dangling link, and it fails when read, so it ends as a warning and
  // not as an error of the build.
  std::filesystem::create_symlink("nowhere.md", dir_ + "/dangling.md");
  std::vector<std::string> warnings;
  Result<Model> m = BuildModel(dir_ + "/", [&](const std::string& w) { warnings.push_back(w); });
  ASSERT_TRUE(m) << m.error().message;
  std::vector<std::string> ids;
  for (const Node& n : m->nodes) ids.push_back(n.kind + ":" + n.id);
  // "bad" is absent because its only file could not be read, and directories are derived from the
  // concepts that were.
  EXPECT_EQ(ids, (std::vector<std::string>{"concept:.hidden/y", "concept:Index", "concept:README",
                                           "directory:.hidden", "root:__root__"}));
  // A lone "#" is the first heading and empty, so the directory name stays.
  EXPECT_EQ(m->root_title, std::filesystem::path(dir_).filename().string());
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "quarn-viz: skipping bad/x.md: invalid QUARN concept file format: missing "
                          "frontmatter boundaries\n",
                          "quarn-viz: skipping dangling.md: open " + dir_ +
                              "/dangling.md: no such file or directory\n"}));
}

TEST_F(BuildModelTest, RootTitleFromIndexHeading) {
  Write("index.md", "---\nquarn_version: \"1\"\n---\ntext\n  ## Sales Catalog  \n");
  Result<Model> m = BuildModel(dir_, nullptr);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->root_title, "Sales Catalog");
  // The root is the last node, so this shows that the heading reached the node as well as the
  // model.
  EXPECT_EQ(m->nodes.back().title, "Sales Catalog");
}

TEST_F(BuildModelTest, BundleGivenAsLinkIsNotEntered) {
  Write("real/index.md", "---\nquarn_version: \"1\"\n---\n# Real\n");
  Write("real/a.md", "---\ntype: t\n---\n");
  // The target is relative to the link's own directory, so it resolves to dir_/real.
  std::filesystem::create_symlink("real", dir_ + "/link");
  Result<Model> linked = BuildModel(dir_ + "/link", nullptr);
  ASSERT_TRUE(linked) << linked.error().message;
  ASSERT_EQ(linked->nodes.size(), 1u);
  EXPECT_EQ(linked->nodes[0].id, "__root__");
  // "Real" would mean that index.md had been read through the link.
  EXPECT_EQ(linked->root_title, "link");
  EXPECT_TRUE(linked->edges.empty());
  // With a trailing "/" the path names the directory itself.
  Result<Model> entered = BuildModel(dir_ + "/link/", nullptr);
  ASSERT_TRUE(entered);
  // Concept "a" and the root; index.md names the root but is no concept.
  EXPECT_EQ(entered->nodes.size(), 2u);
  EXPECT_EQ(entered->root_title, "Real");
}

TEST_F(BuildModelTest, MissingBundleIsAnError) {
  Result<Model> m = BuildModel(dir_ + "/nope", nullptr);
  ASSERT_FALSE(m);
  // BuildModel's own link check passes over a failed Lstat, so this error comes from the walk.
  EXPECT_EQ(m.error().message, "lstat " + dir_ + "/nope: no such file or directory");
}

}  // namespace
}  // namespace quarn::viz
