#include "model.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(pathDir("/x"), "");
  EXPECT_EQ(pathDir("a/./b/c"), "a/b");
  EXPECT_EQ(pathDir(""), "");
}

TEST(FirstHeadingTest, Cases) {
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
  concepts.emplace_back("b", Doc("Bee"));
  Model m = assembleModel("shop", std::move(concepts), 0);
  EXPECT_EQ(Ids(m), (std::vector<std::string>{"concept:a@", "concept:b/c@b", "concept:b@",
                                              "directory:b@", "root:__root__@"}));
  EXPECT_EQ(Edges(m), (std::vector<std::string>{"__root__>a", "b>b/c", "__root__>b", "__root__>b"}));
  EXPECT_EQ(m.nodes[0].title, "a");
  EXPECT_EQ(m.nodes[2].title, "Bee");
  EXPECT_EQ(m.nodes[3].title, "b");
  EXPECT_EQ(m.nodes[4].title, "shop");
  EXPECT_EQ(m.root_title, "shop");
  EXPECT_EQ(m.nodes[0].trust_tier, "unverified");
  for (const Node& n : m.nodes) EXPECT_EQ(n.degree, 0);
}

TEST(AssembleModelTest, DeepDirectoryChainAndEmptyBundle) {
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  concepts.emplace_back("x/y/z", Doc());
  Model m = assembleModel("b", std::move(concepts), 0);
  EXPECT_EQ(Ids(m), (std::vector<std::string>{"concept:x/y/z@x/y", "directory:x@", "directory:x/y@x",
                                              "root:__root__@"}));
  EXPECT_EQ(Edges(m), (std::vector<std::string>{"x/y>x/y/z", "__root__>x", "x>x/y"}));

  Model empty = assembleModel(".", {}, 0);
  EXPECT_EQ(Ids(empty), (std::vector<std::string>{"root:__root__@"}));
  EXPECT_TRUE(empty.edges.empty());
}

TEST(AssembleModelTest, CopiesFrontmatterFacts) {
  ConceptDoc d = Doc("Orders");
  d.frontmatter.description = "All orders";
  d.frontmatter.resource = "db://orders";
  d.frontmatter.tags = {"sales", "core"};
  d.frontmatter.status = "draft";
  d.frontmatter.verified = {VerifiedEntry{"human:ana", "2024-01-01"}};
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  concepts.emplace_back("tables/orders", d);
  Model m = assembleModel("b", std::move(concepts), 0);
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
