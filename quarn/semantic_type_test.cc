#include "quarn/semantic_type.h"

#include <random>

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "quarn/utf8.h"

namespace quarn {
namespace {

TEST(DetectSemanticTypeTest, Table) {
  const struct {
    std::vector<std::string> samples;
    const char* want;
  } cases[] = {
      {{"0", "1", "1", "0"}, "boolean"},
      {{"2024-01-01", "2024-01-01T10:00:00Z", "2024-01-01 10:00"}, "iso-timestamp"},
      {{"2024-01-01T10:00:00.123+0200", "2024-01-01T10:00-05:00"}, "iso-timestamp"},
      {{"$1,200.50", "\u20ac 3", "-5.00"}, "monetary"},
      {{"\u00a312", "\u00a5-4.5"}, ""},  // a one-digit fraction is no amount
      {{"\u00a312", "\u00a5-4"}, "monetary"},
      {{"Yes", "NO", "y"}, "boolean"},
      {{"123e4567-e89b-12d3-a456-426614174000", " 00000000-0000-0000-0000-00000000000A "},
       "uuid"},
      {{" ", "", "\t"}, ""},
      {{}, ""},
      {{"a b@c.d"}, ""},
      {{"x@y@z.w"}, ""},
      {{"caf\xe9@b\xe4r.de"}, "email"},  // Latin-1 bytes are characters too
      {{"plain", "text"}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectSemanticType(c.samples), c.want) << ::testing::PrintToString(c.samples);
  }
}

TEST(DetectSemanticTypeTest, NineInTenPasses) {
  std::vector<std::string> nine(9, "a@b.co");
  nine.push_back("nope");
  nine.push_back("   ");  // blank samples do not count
  EXPECT_EQ(DetectSemanticType(nine), "email");

  std::vector<std::string> eight(8, "a@b.co");
  eight.push_back("yes");
  eight.push_back("no");
  EXPECT_EQ(DetectSemanticType(eight), "");
  // Eight addresses and two booleans: the e-mail test fails, and only
  // two in ten are booleans.
}

TEST(SemanticTallyTest, WeightedCountsMatchTheListForm) {
  SemanticTally tally;
  tally.Add(SemanticTests("a@b.co"), 9);
  tally.Add(SemanticTests("zzz"), 1);
  EXPECT_EQ(tally.Result(), "email");
  SemanticTally other;
  other.Add(SemanticTests("zzz"), 1);
  tally.Merge(other);
  EXPECT_EQ(tally.Result(), "");  // 9 of 11 is below nine in ten
}

}  // namespace
// The e-mail test is written by hand; it must agree with the expression
// ^[^@\s]+@[^@\s]+\.[^@\s]+$ on every text, white space of every kind,
// several "@", multi-byte characters and invalid bytes included.
TEST(SemanticTestsTest, EmailAgreesWithTheExpression) {
  const RE2 re(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
  const std::vector<std::string> pieces = {"a", "b", "@", ".", " ", "\t", "\n", "\r", "\f", "\v",
                                           "\xc2\xa0", "\xc3\xa9", "\xff", "\xe2\x80", "x.y", "\0"};
  std::mt19937 rng(7);
  int emails = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string v;
    const int len = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < len; ++i) v += pieces[rng() % pieces.size()];
    const bool want = RE2::PartialMatch(ReplaceInvalidUtf8(v), re);
    emails += want;
    ASSERT_EQ((SemanticTests(v) & kSemEmail) != 0, want) << v;
  }
  EXPECT_GT(emails, 500);
}

}  // namespace quarn
