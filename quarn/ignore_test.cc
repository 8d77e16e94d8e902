/*
 * Checks glob matching by itself, the path rules built on it, and the reading of patterns from
 * disk. The first two are tables of pattern, input and expected result, so a new case is one more
 * row. The disk tests share a fixture that gives each test its own temporary directory; a test
 * puts its .quarnignore there first and only then builds the matcher from that directory.
 */
#include "quarn/ignore.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace quarn {
namespace {

TEST(GlobMatchTest, Table) {
  // A doubled backslash in these literals is one in the pattern, so the row with "-" reads
  // [a-c\-x]: the range a to c, a literal dash, and x. The star rows show backtracking limits too:
  // "axbxcx/d" fails because the last star would have to take "x/".
  const struct { const char* pattern; const char* name; bool want; } cases[] = {
      {"abc", "abc", true},
      {"abc", "abcd", false},
      {"*", "abc", true},
      {"*", "", true},
      {"*", "a/b", false},
      {"*/*", "a/b", true},
      {"a*c", "abbbc", true},
      {"a*c", "ab/c", false},
      {"a*b*c*d", "axbxcxd", true},
      {"a*b*c*d", "axbxcx/d", false},
      {"**", "a/b", false},
      {"a?c", "abc", true},
      {"a?c", "a/c", false},
      {"a?c", "a\u00e9c", true},  // one character, two bytes
      {"?", "", false},
      {"[abc]", "b", true},
      {"[a-c]x", "bx", true},
      {"[a-c]", "d", false},
      {"[^a-c]", "d", true},
      {"[^a-c]", "b", false},
      {"[\\]]", "]", true},
      {"[\\-]", "-", true},
      {"[a-c\\-x]", "-", true},
      {"[\u00e0-\u00ff]", "\u00e9", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"a\\?", "ab", false},
      {"]", "]", true},
      {"*.csv", "a.csv", true},
      {"x/*.csv", "x/y/a.csv", false},
      // Malformed patterns match nothing, even where a prefix would match.
      {"[", "[", false},
      {"[]", "]", false},
      {"[a", "a", false},
      {"[-a]", "-", false},
      {"[a-]", "a", false},
      {"[^]", "x", false},
      {"a\\", "a\\", false},
      {"x[", "y", false},
      {"*[", "a[", false},
  };
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT, so one bad row does not hide the rows after it; the streamed pair
    // tells which row failed.
    EXPECT_EQ(GlobMatch(c.pattern, c.name), c.want) << c.pattern << " vs " << c.name;
  }
}

TEST(IgnoreMatcherTest, Table) {
  const struct { const char* pattern; const char* path; bool want; } cases[] = {
      // Built-in rules hold with any pattern list.
      {"unrelated", ".git", true},
      {"unrelated", ".git/config", true},
      {"unrelated", ".quarnignore", true},
      {"unrelated", "sub/.git/config", false},
      {"unrelated", ".github/x", false},
      {"unrelated", "sub/.quarnignore", false},
      // Plain patterns are anchored at the root and cover what is below.
      {"build", "build", true},
      {"build", "build/out.csv", true},
      {"build", "src/build", false},
      {"build", "buildx", false},
      {"/data/", "data", true},
      {"/data/", "data/a.csv", true},
      {"/data/", "x/data", false},
      {"x/*.csv", "x/a.csv", true},
      {"x/*.csv", "x/y/a.csv", false},
      // *.ext works at any depth and on directory names.
      {"*.csv", "a.csv", true},
      {"*.csv", "x/y/b.csv", true},
      {"*.csv", "old.csv/file.txt", true},
      {"*.csv", "a.csv.bak", false},
      {"*.tmp", "a.csv", false},
      {"!keep.csv", "!keep.csv", true},
      {"!keep.csv", "keep.csv", false},
      {"a # b", "a # b", true},
      {"[", "[", false},
  };
  for (const auto& c : cases) {
    // The pattern goes straight into the list, past the trimming and comment handling of file
    // reading. That is why "a # b" and "!keep.csv" are plain text to match here.
    IgnoreMatcher m({c.pattern});
    EXPECT_EQ(m.Matches(c.path), c.want) << c.pattern << " vs " << c.path;
  }
}

TEST(IgnoreMatcherTest, PatternsAreTriedInOrder) {
  IgnoreMatcher m({"logs", "*.bak"});
  // Each path fits just one of the two patterns, so the second path passes only if a miss on
  // "logs" does not end the search.
  EXPECT_TRUE(m.Matches("logs/a.csv"));
  EXPECT_TRUE(m.Matches("x/a.bak"));
  EXPECT_FALSE(m.Matches("x/a.csv"));
  EXPECT_FALSE(IgnoreMatcher().Matches("a.csv"));
}

class IgnoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/quarn_ignore_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void WriteIgnore(const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the test reads it.
    std::ofstream(dir_ + "/.quarnignore", std::ios::binary) << text;
  }
  std::string dir_;
};

TEST_F(IgnoreFileTest, MissingFileGivesNoPatterns) {
  auto m = NewIgnoreMatcher(dir_);
  ASSERT_TRUE(m.has_value()) << m.error().message;
  EXPECT_TRUE(m->patterns().empty());
  EXPECT_TRUE(m->Matches(".git"));
}

TEST_F(IgnoreFileTest, TrimsAndSkipsBlankAndCommentLines) {
  // Seven lines, of which four are kept. The last has no line break, and "a # b" shows that "#"
  // starts a comment only at the front of a trimmed line.
  WriteIgnore("# comment\r\n\r\n  *.tmp  \r\n   # indented comment\r\na # b\r\n\t/data/\r\n!x");
  auto m = NewIgnoreMatcher(dir_);
  ASSERT_TRUE(m.has_value()) << m.error().message;
  EXPECT_EQ(m->patterns(), (std::vector<std::string>{"*.tmp", "a # b", "/data/", "!x"}));
  // The slashes of "/data/" are kept in the stored pattern, so matching has to cope with them.
  EXPECT_TRUE(m->Matches("data/x.csv"));
}

TEST_F(IgnoreFileTest, UnreadableFileIsAnError) {
  // A directory under this name exists but cannot be read as a file, which tells a failed read
  // from a missing file. Unlike permission bits, this also works when the tests run as root.
  std::filesystem::create_directory(dir_ + "/.quarnignore");
  auto m = NewIgnoreMatcher(dir_);
  ASSERT_FALSE(m.has_value());
  EXPECT_NE(m.error().message.find(".quarnignore"), std::string::npos) << m.error().message;
}

}  // namespace
}  // namespace quarn
