/*
 * Sends two records through FreshConcepts, one with links and an empty metadata entry, the other
 * with a description and no links, and checks every part the style or the metadata decides.
 */
#include "quarn/fresh_concepts.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Each callback leaves a mark of its own, such as the "Placeholder " prefix or the trailing "!",
// so an expected string shows which one produced it.
ConceptStyle TestStyle() {
  ConceptStyle style;
  style.resource_prefix = "tool:///src.txt#/";
  style.placeholder = [](const Concept& c) { return "Placeholder " + c.title; };
  style.tags = [](const Concept& c) { return std::vector<std::string>{"tool", c.typ}; };
  style.link_text = [](std::string_view rel) {
    std::string text(rel);
    text += '!';
    return text;
  };
  return style;
}

TEST(FreshConceptsTest, MetadataOrPlaceholderResourceTagsAndRelationships) {
  // A lists C before B, while its expected body has B first: the section does not keep the order
  // of the links.
  std::vector<Concept> concepts = {
      {"things/A", "Thing", "A", "Body A\n", {"things/C", "things/B"}},
      {"things/B", "Thing", "B", "Body B\n", {}},
  };
  // The metadata order differs from the record order too; entries are found by rel, not by
  // position.
  const FolderMetadata meta = {{"things/B", "Described B"}, {"things/A", ""}};
  const std::vector<FreshConcept> fresh =
      FreshConcepts(std::move(concepts), meta, TestStyle(), "2024-05-01T10:00:00Z");
  ASSERT_EQ(fresh.size(), 2u);

  const FreshConcept& a = fresh[0];
  EXPECT_EQ(a.path, "things/A.md");
  EXPECT_EQ(a.title, "A");
  EXPECT_EQ(a.message_key, "things/A");
  // An empty entry counts as none: placeholder and type.
  EXPECT_EQ(a.index_line, "- [A](things/A.md) - Thing\n");
  EXPECT_EQ(a.doc.frontmatter.description, "Placeholder A");
  EXPECT_EQ(a.doc.frontmatter.resource, "tool:///src.txt#/things/A");
  EXPECT_EQ(a.doc.frontmatter.tags, (std::vector<std::string>{"tool", "Thing"}));
  EXPECT_EQ(a.doc.frontmatter.timestamp, "2024-05-01T10:00:00Z");
  EXPECT_EQ(a.doc.body,
            "Body A\n\n# Relationships\n\n"
            "- references [things/B!](/things/B.md)\n"
            "- references [things/C!](/things/C.md)\n");

  const FreshConcept& b = fresh[1];
  EXPECT_EQ(b.index_line, "- [B](things/B.md) - Described B\n");
  EXPECT_EQ(b.doc.frontmatter.description, "Described B");
  EXPECT_EQ(b.doc.body, "Body B\n") << "no links, no Relationships section";
}

}  // namespace
}  // namespace quarn
