#include "quarn/sections.h"

#include <vector>

#include "quarn/text.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(IsHeadingTest, OnlyFirstAndSecondLevelWithSpace) {
  EXPECT_TRUE(IsHeading("# Orders"));
  EXPECT_TRUE(IsHeading("## Columns"));
  EXPECT_TRUE(IsHeading("   ## Columns  \r"));
  EXPECT_FALSE(IsHeading("### Detail"));
  EXPECT_FALSE(IsHeading("##Columns"));
  EXPECT_FALSE(IsHeading("#\tColumns"));
  EXPECT_FALSE(IsHeading("## "));  // trimmed to "##"
  EXPECT_FALSE(IsHeading("text # not"));
}

TEST(HeadingTextEqualsTest, Table) {
  const struct { const char* trimmed; const char* want; bool result; } cases[] = {
      {"# Columns", "Columns", true},
      {"## Columns", "Columns", true},
      {"####### Columns", "Columns", true},
      {"##   Columns", "Columns", true},
      {"##Columns", "Columns", false},
      {"#\tColumns", "Columns", false},
      {"# columns", "Columns", false},
      {"Columns", "Columns", false},
      {"# Columns x", "Columns", false},
      {"#", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeadingTextEquals(c.trimmed, c.want), c.result) << c.trimmed;
  }
}

TEST(GetSectionTest, SecondLevelOnly) {
  const std::string body =
      "# Data Profile\nfirst\n##Data Profile\nno space\n  ## Data Profile   \n\n"
      "| a |\n### Deeper\nkept\n## Next\nother\n";
  EXPECT_EQ(GetSection(body, "Data Profile"), "| a |\n### Deeper\nkept");
  EXPECT_EQ(GetSection("# Data Profile\nx\n", "Data Profile"), std::nullopt);
  EXPECT_EQ(GetSection("##Data Profile\nx\n", "Data Profile"), std::nullopt);
  EXPECT_EQ(GetSection("", "Data Profile"), std::nullopt);
}

TEST(GetSectionTest, EndOfBodyAndEmptyContent) {
  EXPECT_EQ(GetSection("intro\n## Sample\n\n  row 1\nrow 2  \n\n\n", "Sample"),
            "row 1\nrow 2");
  EXPECT_EQ(GetSection("## Sample\n## Other\nx\n", "Sample"), "");
  EXPECT_EQ(GetSection("## Sample", "Sample"), "");
  // A first-level heading line inside a code fence still ends the section.
  EXPECT_EQ(GetSection("## Sample\n```\n# x\n```\n", "Sample"), "```");
}

TEST(GetSectionAnyTest, AnyLevelSameText) {
  for (const char* heading : {"# Columns", "## Columns", "#### Columns", "  ### Columns \r"}) {
    const std::string body = std::string("intro\n") + heading + "\n| c |\n### Sub\ns\n# End\n";
    EXPECT_EQ(GetSectionAny(body, "Columns"), "| c |\n### Sub\ns") << heading;
  }
  EXPECT_EQ(GetSectionAny("##Columns\nx\n", "Columns"), std::nullopt);
  EXPECT_EQ(GetSectionAny("# columns\nx\n", "Columns"), std::nullopt);
  // The first match wins.
  EXPECT_EQ(GetSectionAny("### Columns\na\n## Columns\nb\n", "Columns"), "a");
}

// The section as the line list gives it: the lines after the heading up to
// the next boundary line, joined again and trimmed.
std::optional<std::string> SectionByLines(std::string_view body, std::string_view heading, bool any_level) {
  const std::vector<std::string_view> lines = Split(body, "\n");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = TrimSpace(lines[i]);
    if (any_level ? !HeadingTextEquals(t, heading) : t != "## " + std::string(heading)) continue;
    std::string content;
    for (size_t j = i + 1; j < lines.size() && !IsHeading(lines[j]); ++j) {
      if (j > i + 1) content += '\n';
      content += lines[j];
    }
    return std::string(TrimSpace(content));
  }
  return std::nullopt;
}

TEST(GetSectionTest, SameAsJoiningTheLines) {
  const char* pieces[] = {"## A", "# A", "### A", "x", "", "  ## A \r", "## B", "\r", "| a |", " "};
  // Every sequence of one to four pieces, each with and without a final LF.
  std::vector<std::string> bodies = {""};
  for (int len = 1, count = 10; len <= 4; ++len, count *= 10) {
    for (int code = 0; code < count; ++code) {
      std::string body;
      for (int k = 0, c = code; k < len; ++k, c /= 10) {
        if (k) body += '\n';
        body += pieces[c % 10];
      }
      bodies.push_back(body);
      bodies.push_back(body + "\n");
    }
  }
  ASSERT_GT(bodies.size(), 10000u);
  for (const std::string& body : bodies) {
    EXPECT_EQ(GetSection(body, "A"), SectionByLines(body, "A", false)) << body;
    EXPECT_EQ(GetSectionAny(body, "A"), SectionByLines(body, "A", true)) << body;
  }
}

TEST(UpsertSectionTest, Table) {
  const struct { const char* body; const char* content; const char* want; } cases[] = {
      // Appended when absent.
      {"", "x", "## Sample\n\nx\n"},
      {"\n\n", "x", "## Sample\n\nx\n"},
      {"# T\n\ntext\n\n\n", "x", "# T\n\ntext\n\n## Sample\n\nx\n"},
      {"# T", "x\n\n\n", "# T\n\n## Sample\n\nx\n"},
      // Replaced in place, first line.
      {"## Sample\nold\n## Next\nn\n", "new", "## Sample\n\nnew\n\n## Next\nn\n"},
      // Replaced in the middle: neighbours separated by one blank line.
      {"# T\n\n\n## Sample\nold\n### Sub\ns\n\n\n## Next\nn",
       "new\n\n", "# T\n\n## Sample\n\nnew\n\n## Next\nn\n"},
      // Last section: nothing after its final LF.
      {"# T\n## Sample\nold\n\n\n", "new", "# T\n\n## Sample\n\nnew\n"},
      // Indented heading with trailing spaces is the same heading.
      {"  ## Sample  \nold\n", "new", "## Sample\n\nnew\n"},
      // Only the first of two equal sections is replaced.
      {"## Sample\na\n## Sample\nb\n", "new", "## Sample\n\nnew\n\n## Sample\nb\n"},
      // A first-level heading of that name is a different section.
      {"# Sample\na\n", "new", "# Sample\na\n\n## Sample\n\nnew\n"},
      // Trailing LFs of what follows are kept as they are.
      {"## Sample\nold\n# End\n\n\n", "new", "## Sample\n\nnew\n\n# End\n\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpsertSection(c.body, "Sample", c.content), c.want) << c.body;
  }
}

}  // namespace
}  // namespace quarn
