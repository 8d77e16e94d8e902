/*
 * Checks the order and exact text of the bullets, then how a section is joined to different
 * bodies. The render tests cover ties, duplicates and Markdown characters. The append tests vary
 * the line feeds at the end of the body, since those decide the spacing before the heading.
 */
#include "quarn/relationships.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(RenderRelationshipsSectionTest, SortsByTargetLabelText) {
  const std::vector<Relationship> rels = {
      {"references", "/b.md", "B"},
      {"references", "/a.md", "Z"},
      {"extends", "/a.md", "Y"},
      {"references", "/a.md", "A"},
      {"references", "/a.md", "A"},
  };
  // For /a.md, "extends" comes first although its text Y sorts after A, because the label is
  // compared before the text.
  EXPECT_EQ(RenderRelationshipsSection(rels),
            "- extends [Y](/a.md)\n"
            "- references [A](/a.md)\n"
            "- references [A](/a.md)\n"
            "- references [Z](/a.md)\n"
            "- references [B](/b.md)\n");
  EXPECT_EQ(rels.front().target, "/b.md");  // the caller's order stays
  EXPECT_EQ(RenderRelationshipsSection({}), "");
}

TEST(RenderRelationshipsSectionTest, NoEscaping) {
  // The bracket and the parentheses pass through unchanged, so any escaping is left to the caller.
  EXPECT_EQ(RenderRelationshipsSection({{"uses", "/x (1).md", "a]b"}}),
            "- uses [a]b](/x (1).md)\n");
}

TEST(AppendRelationshipsSectionTest, Table) {
  const std::vector<Relationship> one = {{"references", "/schemas/Pet.md", "Pet"}};
  // Bodies ending in no, one or three LFs all get one blank line before the heading, while a body
  // of LFs alone counts as empty.
  const struct { const char* body; const char* want; } cases[] = {
      {"", "# Relationships\n\n- references [Pet](/schemas/Pet.md)\n"},
      {"\n\n", "# Relationships\n\n- references [Pet](/schemas/Pet.md)\n"},
      {"# Op\n\ntext\n\n\n",
       "# Op\n\ntext\n\n# Relationships\n\n- references [Pet](/schemas/Pet.md)\n"},
      {"# Op",
       "# Op\n\n# Relationships\n\n- references [Pet](/schemas/Pet.md)\n"},
      // An existing section is not replaced.
      {"# Relationships\n\n- old [X](/x.md)\n",
       "# Relationships\n\n- old [X](/x.md)\n\n# Relationships\n\n"
       "- references [Pet](/schemas/Pet.md)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppendRelationshipsSection(c.body, "Relationships", one), c.want) << c.body;
  }
}

TEST(AppendRelationshipsSectionTest, NoRelationshipsKeepsBody) {
  // All three trailing LFs survive, because an empty list returns before any trimming.
  EXPECT_EQ(AppendRelationshipsSection("# Op\n\n\n", "Relationships", {}), "# Op\n\n\n");
}

}  // namespace
}  // namespace quarn
