// The pathological Markdown corpus end to end: one concept per shape,
// rendered as a single file and lazily, linted and measured for coverage.
// Its CTest timeout is generous, so only a hang fails it; what it asserts is
// that every body reached the page with the structure it must have.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness.h"
#include "pathological_corpus.h"

namespace quarn::testing {
namespace {

namespace fs = std::filesystem;

// Writes the corpus to disk once for the suite and runs quarn-viz and quarn-lint over that one
// bundle. The shapes and the temporary folder sit in static pointers that the tests read but do
// not change. Rendered pages go to separate folders beside the bundle, so the tests can run alone
// or in any order.
class PathologicalCorpusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shapes_ = new std::vector<Shape>(PathologicalCorpus());
    tmp_ = new TempDir();
    fs::create_directories(tmp_->Sub("bundle"));
    for (const Shape& s : *shapes_) {
      // The shape's name becomes file name, concept id and fragment name, so it must be unique: a
      // repeat would overwrite the earlier file and leave fewer concepts than shapes_->size().
      WriteText(tmp_->Sub("bundle/" + s.name + ".md"),
                "---\ntype: note\ndescription: Body of the " + s.name + " shape\n---\n" + s.body + "\n");
    }
  }

  static void TearDownTestSuite() {
    delete tmp_;
    delete shapes_;
  }

  static std::string Bundle() { return tmp_->Sub("bundle"); }

  // CountOf skips past each match, so 500,000 brackets hold "[[[[" 125,000 times; a count of 0
  // demands absence. Counts one short of the repeats, such as 499,999 for "_a ", allow for the
  // space stripped at the paragraph's end.
  static void ExpectStructure(const Shape& s, const std::string& html) {
    EXPECT_FALSE(html.starts_with("<pre>")) << s.name << ": the parser gave up";
    for (const Expect& e : s.expect) {
      EXPECT_EQ(CountOf(html, e.piece), e.count) << s.name << ": " << e.piece;
    }
  }

  static std::vector<Shape>* shapes_;
  static TempDir* tmp_;
};

std::vector<Shape>* PathologicalCorpusTest::shapes_ = nullptr;
TempDir* PathologicalCorpusTest::tmp_ = nullptr;

TEST_F(PathologicalCorpusTest, SingleFilePageHoldsEveryBody) {
  const std::string out = tmp_->Sub("single/index.html");
  fs::create_directories(tmp_->Sub("single"));
  // The qualified name is needed: inside a fixture, plain Run finds the member function of
  // ::testing::Test first.
  RunResult r = quarn::testing::Run("quarn-viz", {"render", "-bundle", Bundle(), "-inline-all", "-out", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Rendered " + std::to_string(shapes_->size()) + " concepts to " + out + " [single-file]\n");
  const nlohmann::json data = nlohmann::json::parse(PageDataIsland(ReadText(out)));
  ASSERT_TRUE(data.is_object() && data.contains("docs"));
  for (const Shape& s : *shapes_) {
    // data is const, where operator[] on a missing key is undefined behaviour, so the key's
    // presence is asserted before it is used.
    ASSERT_TRUE(data["docs"].contains(s.name)) << s.name;
    ExpectStructure(s, data["docs"][s.name]["bodyHtml"].get<std::string>());
  }
}

TEST_F(PathologicalCorpusTest, LazyFragmentsHoldEveryBody) {
  const std::string out = tmp_->Sub("lazy/index.html");
  fs::create_directories(tmp_->Sub("lazy"));
  // A threshold of 1 is below the number of shapes, which forces lazy mode without generating more
  // concepts.
  RunResult r = quarn::testing::Run("quarn-viz", {"render", "-bundle", Bundle(), "-threshold", "1", "-out", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Rendered " + std::to_string(shapes_->size()) + " concepts to " + out + " [lazy (" +
                       std::to_string(shapes_->size()) + " fragments)]\n");
  for (const Shape& s : *shapes_) ExpectStructure(s, ReadText(tmp_->Sub("lazy/_quarn/" + s.name + ".html")));
}

TEST_F(PathologicalCorpusTest, LintAndCoverageReadEveryBody) {
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"quarn-lint", "lint"}, std::vector<std::string>{"quarn-viz", "coverage"}}) {
    RunResult r = quarn::testing::Run(command[0], {command[1], "-bundle", Bundle(), "-json"});
    ASSERT_EQ(r.status, 0) << command[0] << ": " << r.err;
    const nlohmann::json report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["total_concepts"], shapes_->size()) << command[0];
    EXPECT_EQ(report["enriched_concepts"], shapes_->size()) << command[0];
    // With a type in every frontmatter the report holds null here, not an empty array.
    EXPECT_TRUE(report["missing_type"].is_null()) << command[0];
  }
}

}  // namespace
}  // namespace quarn::testing
