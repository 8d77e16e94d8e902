/*
 * Builds pairs of models, applies ComputeDiff or Federate and compares every node and edge as one
 * line of text with its mark at the end. The models get their cross-links before either call, as
 * both work on finished edges. Expected nodes are in model order: ComputeDiff appends removed ones
 * at the end, while Federate sorts by id.
 */
#include "diff.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "crosslinks.h"

namespace quarn::viz {
namespace {

// An empty hash stands for a concept without one, which makes the comparison fall back to the
// body.
struct Spec {
  std::string id;
  std::string body;
  std::string hash;
};

// Type and description are filled in so that a test can see them copied to a removed node. The
// title stays empty, which brings out the fallback to the last part of the id.
Model ModelOf(const std::vector<Spec>& specs, const std::string& root = "b") {
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  for (const Spec& s : specs) {
    ConceptDoc d;
    d.frontmatter.type = "table";
    d.frontmatter.description = "about " + s.id;
    d.frontmatter.content_hash = s.hash;
    d.body = s.body;
    concepts.emplace_back(s.id, std::move(d));
  }
  Model m = AssembleModel(root, std::move(concepts), 0);
  addCrossLinks(m);
  return m;
}

// An unmarked node ends in a bare "=", as in "concept:orders=".
std::vector<std::string> NodeMarks(const Model& m) {
  std::vector<std::string> out;
  for (const Node& n : m.nodes) out.push_back(n.kind + ":" + n.id + "=" + n.diff);
  return out;
}

// The label is printed although it plays no part in matching edges, so a test can see which
// model's label was kept.
std::vector<std::string> EdgeMarks(const Model& m) {
  std::vector<std::string> out;
  for (const Edge& e : m.edges) {
    out.push_back(e.kind + ":" + e.source + ">" + e.target + "[" + e.relation + "]" + e.label + "=" + e.diff);
  }
  return out;
}

// Equal hashes win over different bodies, and different hashes over equal bodies. With a hash on
// one side only, as in the last two cases, the bodies decide.
TEST(ConceptChangedTest, HashThenTrimmedBody) {
  auto doc = [](std::string body, std::string hash) {
    ConceptDoc d;
    d.body = std::move(body);
    d.frontmatter.content_hash = std::move(hash);
    return d;
  };
  EXPECT_FALSE(conceptChanged(doc("Hello", "h1"), doc("Other", "h1")));
  EXPECT_TRUE(conceptChanged(doc("Hello", "h1"), doc("Hello", "h2")));
  EXPECT_FALSE(conceptChanged(doc("Hello", ""), doc("\nHello\n\n\n", "")));
  EXPECT_TRUE(conceptChanged(doc("Hello", ""), doc("Hello!", "")));
  EXPECT_FALSE(conceptChanged(doc("Hello", "h1"), doc("Hello", "")));
  EXPECT_TRUE(conceptChanged(doc("Hello", "h1"), doc("Hello!", "")));
}

// "orders" has different bodies but the same hash, so it stays unmarked. "customers" has no hash
// and differs by a final newline, which trimming removes. "edited" has no hash either, and its
// text really differs.
TEST(ComputeDiffTest, AddedRemovedChanged) {
  Model older = ModelOf({{"orders", "[c](customers.md) FK on x", "h1"},
                         {"customers", "same", ""},
                         {"gone/old", "[o](../orders.md)", ""},
                         {"edited", "v1", ""}});
  Model newer = ModelOf({{"orders", "[c](customers.md)", "h1"},
                         {"customers", "same\n", ""},
                         {"fresh/new", "", ""},
                         {"edited", "v2", ""}});
  ComputeDiff(newer, older);
  EXPECT_EQ(NodeMarks(newer), (std::vector<std::string>{
                                  "concept:orders=", "concept:customers=", "concept:fresh/new=added",
                                  "concept:edited=changed", "directory:fresh=", "root:__root__=",
                                  "concept:gone/old=removed"}));
  // A removed concept is appended after all nodes of the newer model, the root included, so it is
  // the last one.
  const Node& removed = newer.nodes.back();
  EXPECT_EQ(removed.dir, "gone");
  EXPECT_EQ(removed.title, "old");
  EXPECT_EQ(removed.type, "table");
  EXPECT_EQ(removed.description, "about gone/old");
  // Degrees were set when the links were added and are not computed again for the diff, although
  // edges marked removed still name this node.
  EXPECT_EQ(removed.degree, 0);
  EXPECT_FALSE(newer.concepts.contains("gone/old"));
  // Containment edges are compared like links, so a new concept in a new directory adds two of
  // them. The older link's "FK on x" leaves no label because it stands under no heading that makes
  // it a reference.
  EXPECT_EQ(EdgeMarks(newer), (std::vector<std::string>{
                                  "containment:__root__>customers[]=",
                                  "containment:__root__>edited[]=",
                                  "containment:__root__>fresh[]=added",
                                  "containment:__root__>gone[]=removed",
                                  "containment:__root__>orders[]=",
                                  "containment:fresh>fresh/new[]=added",
                                  "containment:gone>gone/old[]=removed",
                                  "crosslink:gone/old>orders[]=removed",
                                  "crosslink:orders>customers[]=",
                              }));
}

// The edge stays unmarked and shows "new", as the newer model's own edge is kept. Cross-links sort
// after containment edges, so it is the last.
TEST(ComputeDiffTest, LabelChangeIsNoEdgeChange) {
  Model older = ModelOf({{"a", "# Relationships\nFK on old [b](b.md)", ""}, {"b", "", ""}});
  Model newer = ModelOf({{"a", "# Relationships\nFK on new [b](b.md)", ""}, {"b", "", ""}});
  ComputeDiff(newer, older);
  EXPECT_EQ(EdgeMarks(newer).back(), "crosslink:a>b[references]new=");
}

// The link to "/crm.md" is resolved within its own bundle before merging. No concept there is
// called "crm", so it makes no edge, and the key "crm" given later does not change that.
TEST(FederateTest, NamespacesAndSorts) {
  Model shop = ModelOf({{"tables/orders", "[c](/crm.md)", ""}, {"top", "", ""}}, "Shop");
  Model crm = ModelOf({{"accounts", "", ""}}, "CRM");
  std::map<std::string, Model> others;
  others.emplace("crm", std::move(crm));
  Federate("shop", shop, others);
  std::vector<std::string> ids;
  for (const Node& n : shop.nodes) ids.push_back(n.id + "@" + n.dir + "#" + n.bundle);
  // In the sort "_" comes before lower-case letters, which puts each root first in its bundle.
  // Nodes directly under a root keep an empty directory instead of a bare "shop:".
  EXPECT_EQ(ids, (std::vector<std::string>{"crm:__root__@#crm", "crm:accounts@#crm",
                                           "shop:__root__@#shop", "shop:tables@#shop",
                                           "shop:tables/orders@shop:tables#shop", "shop:top@#shop"}));
  EXPECT_EQ(EdgeMarks(shop), (std::vector<std::string>{
                                 "containment:crm:__root__>crm:accounts[]=",
                                 "containment:shop:__root__>shop:tables[]=",
                                 "containment:shop:__root__>shop:top[]=",
                                 "containment:shop:tables>shop:tables/orders[]=",
                             }));
  EXPECT_EQ(shop.root_title, "Shop");
  EXPECT_EQ(shop.root_id, "__root__");
  std::vector<std::string> keys;
  for (const auto& [id, doc] : shop.concepts) keys.push_back(id);
  EXPECT_EQ(keys, (std::vector<std::string>{"crm:accounts", "shop:tables/orders", "shop:top"}));
}

// The diff has to run before the merge, while ids carry no prefix yet and still match the older
// model's. Against an empty older model "a" is added, the root gets no mark because only concepts
// are compared, and "b" from the other bundle stays unmarked.
TEST(FederateTest, DiffMarksStayOnTheMainBundle) {
  Model older = ModelOf({}, "s");
  Model main = ModelOf({{"a", "", ""}}, "s");
  ComputeDiff(main, older);
  std::map<std::string, Model> others;
  others.emplace("o", ModelOf({{"b", "", ""}}, "o"));
  Federate("s", main, others);
  EXPECT_EQ(NodeMarks(main), (std::vector<std::string>{"root:o:__root__=", "concept:o:b=",
                                                       "root:s:__root__=", "concept:s:a=added"}));
}

}  // namespace
}  // namespace quarn::viz
