// The harness's own rules: which texts count as run stamps, and what a
// failed comparison says.
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "harness.h"

namespace quarn::testing {
namespace {

// Checks the two harness features whose mistakes would hide errors elsewhere: stamp masking and
// golden comparison. Masking is checked with a table of inputs and results. The comparison tests
// call ExpectTree and ExpectGolden through FailuresOf, which collects the reported failures as
// strings, so a wanted failure does not fail the test itself. Both start from the checked-in
// lint/clean bundle, confirm that unchanged text reports nothing, then edit the text and check the
// messages.
TEST(HarnessTest, MasksOnlyTheRunStamps) {
  const struct {
    std::string text, masked;
  } cases[] = {
      {"timestamp: \"2027-01-04T01:21:13Z\"\n", "timestamp: \"<run>\"\n"},
      {"a: 1\ntimestamp: \"2027-01-04T02:21:13+01:00\"\nb: 2\n", "a: 1\ntimestamp: \"<run>\"\nb: 2\n"},
      {"# Change Log\n\n## 2027-01-04\n\n* x\n", "# Change Log\n\n## <run>\n\n* x\n"},
      // Anything else that looks like a stamp is the output's own.
      {"timestamp: 2027-01-04T01:21:13Z\n", "timestamp: 2027-01-04T01:21:13Z\n"},
      {"| at | 2027-01-04T01:21:13Z |\n", "| at | 2027-01-04T01:21:13Z |\n"},
      {"## 2027-01-04 notes\n", "## 2027-01-04 notes\n"},
      {"  timestamp: \"2027-01-04T01:21:13Z\"\n", "  timestamp: \"2027-01-04T01:21:13Z\"\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskRunStamps(c.text), c.masked) << c.text;
}

// The failures a call reports, as their messages.
template <typename F>
std::vector<std::string> FailuresOf(F call) {
  ::testing::TestPartResultArray results;
  {
    // The reporter diverts failures only while it lives. The inner scope ends before the results
    // are read, so later failures reach the real test again.
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    call();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

TEST(HarnessTest, TreeComparisonNamesEachMissingExtraAndDifferingFile) {
  if (UpdatingGoldens()) GTEST_SKIP() << "the comparison would rewrite the expected tree";
  Tree got = ReadTree(std::string(QUARN_TESTS_DIR) + "/lint/clean");
  // Both files must exist, or erase would remove nothing and += below would create index.md
  // instead of changing it.
  ASSERT_TRUE(got.contains("log.md") && got.contains("index.md"));
  EXPECT_TRUE(FailuresOf([&] { ExpectTree(got, "lint/clean"); }).empty());

  got.erase("log.md");
  got["notes.md"] = "extra\n";
  got["index.md"] += "one more line\n";
  const std::vector<std::string> failures = FailuresOf([&] { ExpectTree(got, "lint/clean"); });
  // Failures come in path order, not grouped by kind: index.md (differs), log.md (missing),
  // notes.md (extra). The assertion also guards the indexing below.
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_NE(failures[0].find("file index.md differs from tests/lint/clean/index.md\nfirst difference on line "),
            std::string::npos)
      << failures[0];
  EXPECT_NE(failures[0].find("got:      \"one more line\"\n  expected: (end of text)"), std::string::npos)
      << failures[0];
  EXPECT_NE(failures[1].find("missing file log.md"), std::string::npos) << failures[1];
  EXPECT_NE(failures[2].find("extra file notes.md"), std::string::npos) << failures[2];
}

TEST(HarnessTest, FileComparisonShowsTheFirstDifferingLine) {
  if (UpdatingGoldens()) GTEST_SKIP() << "the comparison would rewrite the expected file";
  const std::string want = Golden("lint/clean/index.md");
  // Without a line break, find would give npos and second would wrap to 0, the start of line one.
  ASSERT_NE(want.find('\n'), std::string::npos);
  EXPECT_TRUE(FailuresOf([&] { ExpectGolden(want, "lint/clean/index.md"); }).empty());

  // The second line changed, and a difference that falls on a line break.
  const size_t second = want.find('\n') + 1;
  const std::string changed = want.substr(0, second) + "X" + want.substr(second);
  std::vector<std::string> failures = FailuresOf([&] { ExpectGolden(changed, "lint/clean/index.md"); });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("output differs from tests/lint/clean/index.md\nfirst difference on line 2 "),
            std::string::npos)
      << failures[0];
  failures = FailuresOf([&] { ExpectGolden(want.substr(0, second - 1) + "X\n", "lint/clean/index.md"); });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("first difference on line 1 "), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("expected: \"" + want.substr(0, second - 1) + "\""), std::string::npos) << failures[0];
}

}  // namespace
}  // namespace quarn::testing
