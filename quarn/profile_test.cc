/*
 * Pins the exact text of the cell sanitiser and the two table renderers. Whole strings are
 * compared, so a changed space, separator row or final line feed fails a test. The table cases
 * include cells with bars, which ties the renderers to the escaping checked first.
 */
#include "quarn/profile.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(SanitizeCellTest, FlattensBreaksEscapesBarsAndTrims) {
  // The CR LF pair gives one space, not two, and the trailing space is trimmed away.
  EXPECT_EQ(SanitizeCell("a|b\r\nc "), "a\\|b c");
  EXPECT_EQ(SanitizeCell("x\ry\nz"), "x y z");
  // A backslash already in front of the bar does not count as its escape, so the bar gets another
  // one.
  EXPECT_EQ(SanitizeCell("\\| keep"), "\\\\| keep");
  EXPECT_EQ(SanitizeCell("\n"), "");
}

TEST(RenderProfileSectionTest, PlainTable) {
  std::vector<ColumnProfile> profiles = {
      {"id", 3, 0, 3, "1", "3", "", {}},
      {"name", 2, 1, 2, "Ann", "Bob", "", {}},
  };
  EXPECT_EQ(RenderProfileSection(profiles),
            "| Column | Non-Null | Null | Distinct | Min | Max |\n"
            "| --- | --- | --- | --- | --- | --- |\n"
            "| id | 3 | 0 | 3 | 1 | 3 |\n"
            "| name | 2 | 1 | 2 | Ann | Bob |\n");
}

TEST(RenderProfileSectionTest, SemanticColumnAndValuesBlock) {
  std::vector<ColumnProfile> profiles = {
      {"a|b", 3, 0, 3, "B", "b", "", {"b", "a", "B"}},
      {"mail", 1, 0, 1, "x@y.z", "x@y.z", "email", {}},
  };
  // One profile with a semantic type is enough to widen the whole table, so the first row ends in
  // an empty cell.
  EXPECT_EQ(RenderProfileSection(profiles),
            "| Column | Non-Null | Null | Distinct | Min | Max | Semantic |\n"
            "| --- | --- | --- | --- | --- | --- | --- |\n"
            "| a\\|b | 3 | 0 | 3 | B | b |  |\n"
            "| mail | 1 | 0 | 1 | x@y.z | x@y.z | email |\n"
            "\n"
            "Values:\n"
            "- a\\|b \u2208 {B, a, b}\n");
  EXPECT_EQ(profiles[0].Values, (std::vector<std::string>{"b", "a", "B"}));
}

TEST(RenderProfileSectionTest, EmptyList) {
  EXPECT_EQ(RenderProfileSection({}),
            "| Column | Non-Null | Null | Distinct | Min | Max |\n"
            "| --- | --- | --- | --- | --- | --- |\n");
}

TEST(RenderSampleSectionTest, CutsAndPadsRows) {
  // With two headers, the first row loses "z", the second gains one empty cell, and the empty row
  // still prints two.
  EXPECT_EQ(RenderSampleSection({"A", "B"}, {{"x", "y", "z"}, {"p|q"}, {}}),
            "| A | B |\n"
            "| --- | --- |\n"
            "| x | y |\n"
            "| p\\|q |  |\n"
            "|  |  |\n");
  EXPECT_EQ(RenderSampleSection({}, {{"x"}}), "");
}

}  // namespace
}  // namespace quarn
