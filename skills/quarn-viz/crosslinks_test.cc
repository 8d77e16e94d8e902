/*
 * Builds small models from concept bodies, runs addCrossLinks on them and compares edges and
 * degrees. AssembleModel supplies the containment edges from root to directories to concepts, so
 * each degree expected here counts those as well as the links. Expected edge lists are in sorted
 * order, not in the order the links appear in the text.
 */
#include "crosslinks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quarn::viz {
namespace {

// The bodies are all that differs between concepts; the other fields stay at their defaults. No
// links are read here, so a test has to call addCrossLinks itself.
Model ModelOf(std::vector<std::pair<std::string, std::string>> bodies) {
  std::vector<std::pair<std::string, ConceptDoc>> concepts;
  for (auto& [id, body] : bodies) {
    ConceptDoc d;
    d.body = body;
    concepts.emplace_back(id, std::move(d));
  }
  return AssembleModel("b", std::move(concepts), 0);
}

// An edge without a relation or label still shows the brackets and the trailing space, as in
// "orders>items [] ".
std::vector<std::string> Crosslinks(const Model& m) {
  std::vector<std::string> out;
  for (const Edge& e : m.edges) {
    if (e.kind == "crosslink") out.push_back(e.source + ">" + e.target + " [" + e.relation + "] " + e.label);
  }
  return out;
}

// The kind is compared too, so that a directory or the root can be asked for by name. A missing
// node gives -1, which cannot be mistaken for a node with no edges.
int64_t DegreeOf(const Model& m, const std::string& id, const std::string& kind = "concept") {
  for (const Node& n : m.nodes) {
    if (n.id == id && n.kind == kind) return n.degree;
  }
  return -1;
}

// A ".." that climbs above the bundle root is kept, so "../x.md" from "y" gives "../x". Fragments
// and queries are cut off, but a title is not, so that target no longer ends in ".md" and gives
// "".
TEST(ResolveLinkTest, Table) {
  struct Case {
    const char* source;
    const char* target;
    const char* want;
  };
  const Case cases[] = {
      {"sub/y", "x.md#section", "sub/x"},
      {"sub/y", "x.md?v=2", "sub/x"},
      {"sub/y", "/x.md", "x"},
      {"sub/y", "../x.md", "x"},
      {"y", "../x.md", "../x"},
      {"y", "../../x.md", "../../x"},
      {"a/b", "./c/./d.md", "a/c/d"},
      {"a/b", "c//d.md", "a/c/d"},
      {"a", "https://example.com/x.md", ""},
      {"a", "mailto:x.md", ""},
      {"a", "x.txt", ""},
      {"a", "#only-anchor", ""},
      {"a", "x.md \"title\"", ""},
      {"a", "tables.md", "tables"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveLink(c.source, c.target), c.want) << c.source << " -> " << c.target;
  }
}

// The text "FK" outranks the heading: under "See also" it still makes a "references" edge,
// labelled from the same line. The links [a] and [b] share source, target and relation, so they
// make one edge.
TEST(AddCrossLinksTest, RelationsFromHeadingsAndAnnotations) {
  Model m = ModelOf({
      {"orders",
       "# Relationships\n- references [customers](/customers.md)\n"
       "## Overview\nSee [items](items.md) for lines.\n"
       "## Joins\n[a](items.md) and [b](items.md)\n"
       "## See also\n- FK on customer_id [customers](customers.md)\n"
       "[FK](items.md) FK on item_id\n"},
      {"customers", "## Relationships\n- FK on customer_id [orders](orders.md)\n- [FK](orders.md)\n"},
      {"items", "no links [self](items.md) [gone](nope.md) [web](http://x/y.md)\n"},
  });
  addCrossLinks(m);
  EXPECT_EQ(Crosslinks(m), (std::vector<std::string>{
                               "orders>items [] ",
                               "orders>items [joins-with] ",
                               "customers>orders [references] customer_id",
                               "orders>customers [references] ",
                               "orders>items [references] item_id",
                               "orders>customers [see-also] ",
                           }));
  // All six links touch "orders", and its containment edge makes 7. For "items" it is three links
  // and one containment edge.
  EXPECT_EQ(DegreeOf(m, "orders"), 7);
  EXPECT_EQ(DegreeOf(m, "items"), 4);
  EXPECT_EQ(DegreeOf(m, "__root__", "root"), 3);
}

// Directories are nodes too, so "../tables.md" links to the directory "tables" although no concept
// has that id. Its degree of 3 is the edge from the root, the edge to its concept and this link.
TEST(AddCrossLinksTest, EdgeOrderAndDirectoryTargets) {
  Model m = ModelOf({
      {"tables/orders", "[dir](../tables.md) [x](/zeta.md)\n"},
      {"zeta", ""},
  });
  addCrossLinks(m);
  std::vector<std::string> all;
  for (const Edge& e : m.edges) all.push_back(e.kind + ":" + e.source + ">" + e.target);
  EXPECT_EQ(all, (std::vector<std::string>{
                     "containment:__root__>tables", "containment:__root__>zeta",
                     "containment:tables>tables/orders", "crosslink:tables/orders>tables",
                     "crosslink:tables/orders>zeta"}));
  EXPECT_EQ(DegreeOf(m, "tables", "directory"), 3);
}

// The label is no part of what makes a link distinct, so the second line is dropped along with its
// "second".
TEST(AddCrossLinksTest, FirstLinkWinsItsLabel) {
  Model m = ModelOf({
      {"a", "# Relationships\nFK on first [b](b.md)\nFK on second [b](b.md)\n"},
      {"b", ""},
  });
  addCrossLinks(m);
  EXPECT_EQ(Crosslinks(m), (std::vector<std::string>{"a>b [references] first"}));
}

TEST(AddCrossLinksTest, HeadingsAndLinkTextsLowerCaseBeyondAscii) {
  // The Kelvin sign lower-cases to "k" and the capital I with dot above to
  // "i"; other letters outside ASCII match nothing.
  Model m = ModelOf({
      {"a",
       "## JO\u0130NS\n[j](b.md)\n"
       "## Overview\n[F\u212A](c.md) FK on c_id\n"
       "## S\u00C9E ALSO\n[s](b.md)\n"},
      {"b", ""},
      {"c", ""},
  });
  addCrossLinks(m);
  EXPECT_EQ(Crosslinks(m), (std::vector<std::string>{
                               "a>b [] ",
                               "a>b [joins-with] ",
                               "a>c [references] c_id",
                           }));
}

// Only top-level entries hang from the root, here "a" and "d". The directory "d" counts its two
// concepts and its own edge from the root.
TEST(AddCrossLinksTest, NoLinksGivesContainmentDegrees) {
  Model m = ModelOf({{"a", "text"}, {"d/b", "text"}, {"d/c", "text"}});
  addCrossLinks(m);
  EXPECT_TRUE(Crosslinks(m).empty());
  EXPECT_EQ(DegreeOf(m, "a"), 1);
  EXPECT_EQ(DegreeOf(m, "d", "directory"), 3);
  EXPECT_EQ(DegreeOf(m, "__root__", "root"), 2);
}

}  // namespace
}  // namespace quarn::viz
