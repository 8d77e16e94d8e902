/*
 * Pins down the body hash and the merge with fixed digests and whole expected documents. The merge
 * tests mostly start from FreshDoc and ExistingDoc, which disagree in the fields they both set, so
 * that a value in the result shows which side it came from. The last test drives the carrying over
 * of sections from a table of bodies.
 */
#include "quarn/merge.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Expected for a body of nothing but blanks and line ends, the empty body included.
constexpr char kHashOfLf[] = "01ba4719c80b6fe911b091a7c05124b64eeece964e09c058ef8f9805daca546b";
constexpr char kHashOfAB[] = "911169ddaaf146aff539f58c26c489af3b892dff0fe283c1c264c65ae5aa59a2";
constexpr char kHashOfASpaceB[] =
    "f4f84306f6f4eccf2a1daff1aa505ddf034dc048aa546786978aa0612f580c15";

// Spaces and tabs at the end of a line do not count, CRLF and a lone CR are line ends like LF, and
// the number of line ends closing the text, even none, makes no difference. Leading blanks do
// count, hence kHashOfASpaceB.
TEST(StructuralHashTest, NormalisesLineEndingsAndTrailingBlanks) {
  const struct { const char* body; const char* want; } cases[] = {
      {"", kHashOfLf},
      {"\n", kHashOfLf},
      {" \n", kHashOfLf},
      {"\n\n\n", kHashOfLf},
      {" \t\r\n", kHashOfLf},
      {"a\nb\n", kHashOfAB},
      {"a\nb\t\n", kHashOfAB},
      {"a \nb\n", kHashOfAB},
      {"a\nb", kHashOfAB},
      {"a\r\nb  \r\n\r\n", kHashOfAB},
      {"a\rb\t \r", kHashOfAB},
      {"a \t\nb\n\n\n\n", kHashOfAB},
      {"a\n b\n", kHashOfASpaceB},
      {"a\r\n b  \r\n", kHashOfASpaceB},
  };
  for (const auto& c : cases) EXPECT_EQ(BodyStructuralHash(c.body), c.want) << c.body;
  // Blank lines inside the text and other trailing white space count.
  EXPECT_NE(BodyStructuralHash("a\n\nb\n"), kHashOfAB);
  // A no-break space is not stripped here, although BlankExistingDescriptionLeavesFresh expects
  // the merge to treat it as blank.
  EXPECT_NE(BodyStructuralHash("a\nb\u00a0\n"), kHashOfAB);
}

// The stored content_hash must stay out of the computation, or writing the hash into a document
// would change it.
TEST(StructuralHashTest, OnlyTheBodyCounts) {
  ConceptDoc doc;
  doc.frontmatter.title = "Orders";
  doc.frontmatter.content_hash = "stale";
  doc.body = "a\nb\n";
  EXPECT_EQ(ConceptStructuralHash(doc), kHashOfAB);
}

ConceptDoc FreshDoc() {
  ConceptDoc d;
  d.frontmatter.type = "table";
  d.frontmatter.title = "orders";
  d.frontmatter.description = "Generated description";
  d.frontmatter.resource = "data/orders.csv";
  d.frontmatter.tags = {"csv", "table"};
  d.frontmatter.generated = GeneratedInfo{"quarn-csv", "2026-01-02T03:04:05Z"};
  d.frontmatter.enriched_against = "fresh note";
  d.frontmatter.quarn_version = "0.1";
  d.body = "# Orders\n\n## Columns\n\n| a |\n\n";
  return d;
}

ConceptDoc ExistingDoc() {
  ConceptDoc d;
  d.frontmatter.type = "dataset";
  d.frontmatter.title = "Orders by hand";
  d.frontmatter.description = "  People wrote this.  ";
  d.frontmatter.resource = "old/orders.csv";
  d.frontmatter.tags = {"Table", "csv", ""};
  d.frontmatter.status = "active";
  d.frontmatter.verified = {VerifiedEntry{"human:ann", "2025-12-01"}};
  d.frontmatter.enriched_against = "";
  // Shorter than a real digest, so it matches no body and the merge has to run.
  d.frontmatter.content_hash = "0000";
  d.body =
      "Preamble is never kept.\n"
      "# Orders\n\nold intro\n"
      "## Notes\nWatch the dates.\n### Detail\nMore.\n\n\n"
      "## Columns\n\n| old |\n";
  return d;
}

TEST(MergeConceptTest, NoExistingReturnsFreshWithHash) {
  const ConceptDoc fresh = FreshDoc();
  const MergeResult r = MergeConcept(std::nullopt, fresh);
  EXPECT_TRUE(r.changed);
  ConceptDoc want = fresh;
  want.frontmatter.content_hash = BodyStructuralHash(fresh.body);
  EXPECT_EQ(r.doc, want);
  EXPECT_EQ(fresh.frontmatter.content_hash, "");  // input untouched
}

// The two bodies differ; just the stored content_hash is made to match. The merge therefore has to
// compare that stored value with the hash of the fresh body and not rehash the existing one, so
// edits by hand survive regeneration.
TEST(MergeConceptTest, SameHashKeepsExistingUntouched) {
  const ConceptDoc fresh = FreshDoc();
  ConceptDoc existing = ExistingDoc();
  existing.frontmatter.content_hash = BodyStructuralHash(fresh.body);
  const MergeResult r = MergeConcept(existing, fresh);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.doc, existing);
}

// The expected document is the fresh one plus what the existing one contributes. Type, title,
// resource, status and verified stay as in the fresh document, so an earlier verification does not
// outlive a changed body.
TEST(MergeConceptTest, ChangedCarriesEnrichmentOver) {
  const ConceptDoc fresh = FreshDoc();
  const ConceptDoc existing = ExistingDoc();
  const MergeResult r = MergeConcept(existing, fresh);
  EXPECT_TRUE(r.changed);

  ConceptDoc want = fresh;
  want.frontmatter.content_hash = BodyStructuralHash(fresh.body);
  want.frontmatter.description = "  People wrote this.  ";
  want.frontmatter.enriched_against = "";
  // Existing tags come first, then fresh ones not yet there: "csv" is a duplicate, "table" differs
  // from "Table" by case and is added, the empty tag is dropped.
  want.frontmatter.tags = {"Table", "csv", "table"};
  // Only Notes is unknown to the fresh body. Its ### part goes along with it, and the three line
  // ends after "More." shrink to one.
  want.body =
      "# Orders\n\n## Columns\n\n| a |\n\n"
      "## Notes\nWatch the dates.\n### Detail\nMore.\n";
  EXPECT_EQ(r.doc, want);
}

TEST(MergeConceptTest, BlankExistingDescriptionLeavesFresh) {
  ConceptDoc existing = ExistingDoc();
  existing.frontmatter.description = " \t\u00a0";
  const MergeResult r = MergeConcept(existing, FreshDoc());
  EXPECT_EQ(r.doc.frontmatter.description, "Generated description");
}

TEST(MergeConceptTest, NoTagsAtAllGivesEmptyList) {
  ConceptDoc fresh = FreshDoc();
  fresh.frontmatter.tags = {""};
  ConceptDoc existing = ExistingDoc();
  existing.frontmatter.tags = {"", ""};
  EXPECT_TRUE(MergeConcept(existing, fresh).doc.frontmatter.tags.empty());
}

// Sections start at # or ## headings and are matched by heading text whatever the level: the
// existing "  ## A " counts as the fresh "#   A  ". No row sets content_hash, so none is taken for
// unchanged.
TEST(MergeConceptTest, ExtraSections) {
  const struct { const char* fresh; const char* existing; const char* want; } cases[] = {
      // Nothing extra: the fresh body byte for byte.
      {"# A\n\n## Columns\nx\n\n\n", "intro\n# A\nold\n## Columns\ny\n",
       "# A\n\n## Columns\nx\n\n\n"},
      // A renamed title: the old title's section is carried over.
      {"# New\nbody\n", "# Old\ntext\n", "# New\nbody\n\n# Old\ntext\n"},
      // Duplicates of an unknown heading are both kept, in body order.
      {"# A\n", "## N\n1\n\n## N\n2\n\n\n## Z\n3",
       "# A\n\n## N\n1\n\n## N\n2\n\n## Z\n3\n"},
      // Heading text is trimmed for comparison, the carried text is not.
      {"#   A  \n", "  ## A \nx\n  # B \r\ny \n", "#   A  \n\n  # B \r\ny \n"},
      // No code fence awareness: "# x" in a fence starts a section.
      {"# A\n", "# A\n```\n# x\n```\n", "# A\n\n# x\n```\n"},
      // Deeper headings and hash lines without space are not section starts.
      {"# A\n", "### Deep\nq\n##NoSpace\n", "# A\n"},
  };
  for (const auto& c : cases) {
    ConceptDoc fresh;
    fresh.body = c.fresh;
    ConceptDoc existing;
    existing.body = c.existing;
    EXPECT_EQ(MergeConcept(existing, fresh).doc.body, c.want) << c.existing;
  }
}

}  // namespace
}  // namespace quarn
