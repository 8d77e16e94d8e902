/*
 * Checks shortened concept ids against exact results and against general properties. FitsTheLimit
 * measures the segments by itself instead of calling the code under test. The table fixes the cut
 * position and the hash digits, so a change to either, which would rename stored concepts, fails
 * here.
 */
#include "quarn/concept_path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quarn {
namespace {

std::string Rep(char c, size_t n) { return std::string(n, c); }

// The byte length of every segment of id, ".md" counted on the last.
bool FitsTheLimit(const std::string& id) {
  size_t start = 0;
  while (true) {
    const size_t slash = id.find('/', start);
    const bool last = slash == std::string::npos;
    // With ".md" counted, a last segment of 252 bytes gives 255 and passes, while 253 gives 256
    // and fails.
    const size_t len = (last ? id.size() : slash) - start + (last ? 3 : 0);
    if (len > kMaxFileNameBytes) return false;
    if (last) return true;
    start = slash + 1;
  }
}

TEST(FitConceptIdTest, Table) {
  // Two bytes in UTF-8. After 238 x's a cut at 239 would fall between them, so the whole character
  // goes and 238 bytes stay.
  const std::string e_acute = "\xc3\xa9";
  const struct {
    const char* name;
    std::string id, want;
  } cases[] = {
      {"short ids stay", "schemas/Pet", "schemas/Pet"},
      {"a last segment of 252 bytes fits with .md", "types/" + Rep('a', 252),
       "types/" + Rep('a', 252)},
      {"one byte more is shortened", "types/" + Rep('a', 253),
       "types/" + Rep('a', 239) + "-32859a3ab65a"},
      {"300 bytes: 239 kept, a dash and 12 digits", "schemas/" + Rep('a', 300),
       "schemas/" + Rep('a', 239) + "-9835fa6bf4e2"},
      {"the cut steps back before a split character",
       "schemas/" + Rep('x', 238) + e_acute + Rep('y', 100),
       "schemas/" + Rep('x', 238) + "-e2e764d5672e"},
      {"a directory segment may have 255 bytes", Rep('d', 255) + "/x", Rep('d', 255) + "/x"},
      {"a longer directory segment is shortened without room for .md",
       Rep('d', 256) + "/x", Rep('d', 242) + "-241c5a1d1c66/x"},
      {"a long id of short segments stays", Rep('s', 200) + "/" + Rep('t', 200),
       Rep('s', 200) + "/" + Rep('t', 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = FitConceptId(c.id);
    EXPECT_EQ(got, c.want);
    EXPECT_TRUE(FitsTheLimit(got));
    EXPECT_EQ(FitConceptId(got), got) << "a fitted id is fitted already";
  }
}

TEST(FitConceptIdTest, DistinctLongNamesStayDistinct) {
  // Names that share the kept prefix differ in their hash digits.
  std::set<std::string> fitted;
  // The names are 301 bytes long and differ only in the last one, far beyond the 239 kept.
  for (char tail = 'a'; tail <= 'z'; ++tail) {
    const std::string id = "endpoints/" + Rep('p', 300) + tail;
    const std::string got = FitConceptId(id);
    EXPECT_TRUE(FitsTheLimit(got));
    EXPECT_EQ(FitConceptId(id), got) << "the same name gives the same id";
    fitted.insert(got);
  }
  EXPECT_EQ(fitted.size(), 26u);
}

TEST(FitConceptIdTest, BytesThatAreNoUtf8AreCutWhereTheyAre) {
  const std::string id = "types/" + Rep('\x80', 400);
  const std::string got = FitConceptId(id);
  EXPECT_TRUE(FitsTheLimit(got));
  // Stepping back three bytes still finds a continuation byte, so the cut returns to 239; the 6 is
  // the length of "types/".
  EXPECT_EQ(got.substr(0, 6 + 239), "types/" + Rep('\x80', 239));
}

TEST(ConceptIdOfTest, DropsOneTrailingMarkdownSuffix) {
  // The suffix is removed once and its case matters.
  const struct { const char* rel; const char* want; } cases[] = {
      {"schemas/Pet.md", "schemas/Pet"}, {"a.md.md", "a.md"}, {".md", ""},
      {"tables/x.csv", "tables/x.csv"}, {"notes.MD", "notes.MD"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ConceptIdOf(c.rel), c.want) << c.rel;
}

}  // namespace
}  // namespace quarn
