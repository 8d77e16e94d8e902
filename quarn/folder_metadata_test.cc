#include "quarn/folder_metadata.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "quarn/fileio.h"

namespace quarn {
namespace {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/quarn-meta-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string file() const { return JoinPath(path_, ".quarn-metadata.yaml"); }

 private:
  std::string path_;
};

TEST(FolderMetadata, MissingFileIsEmpty) {
  TempDir dir;
  Result<FolderMetadata> meta = ReadFolderMetadata(dir.path());
  ASSERT_TRUE(meta.has_value());
  EXPECT_TRUE(meta->empty());
}

TEST(FolderMetadata, WritesNaturalOrderAndQuotedTexts) {
  TempDir dir;
  FolderMetadata meta = {
      {"file10.csv", "ten"},
      {"file2.csv", "two"},
      {"2024", "yes"},
      {"notes", "first line\nsecond line\n"},
      {"ab", "a: b"},
      {"a_b", ""},
      {"z", " padded"},
  };
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), meta).has_value());
  EXPECT_EQ(*ReadFile(dir.file()),
            "\"2024\": \"yes\"\n"
            "a_b: \"\"\n"
            "ab: 'a: b'\n"
            "file2.csv: two\n"
            "file10.csv: ten\n"
            "notes: |\n"
            "    first line\n"
            "    second line\n"
            "z: ' padded'\n");
  Result<FolderMetadata> back = ReadFolderMetadata(dir.path());
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, meta);
}

TEST(FolderMetadata, ReadsScalarsAsLiteralText) {
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomic(dir.file(), "# c\n42: true\nv: 0.10\nn: ~\ne:\nd: 2024-01-02\n").has_value());
  Result<FolderMetadata> meta = ReadFolderMetadata(dir.path());
  ASSERT_TRUE(meta.has_value()) << meta.error().message;
  EXPECT_EQ(*meta, (FolderMetadata{{"42", "true"}, {"v", "0.10"}, {"n", ""}, {"e", ""}, {"d", "2024-01-02"}}));
  for (std::string_view empty : {"", "# only a comment\n"}) {
    ASSERT_TRUE(WriteFileAtomic(dir.file(), empty).has_value());
    meta = ReadFolderMetadata(dir.path());
    ASSERT_TRUE(meta.has_value());
    EXPECT_TRUE(meta->empty());
  }
}

TEST(FolderMetadata, ReadErrors) {
  TempDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"a: {b: c}\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!map into string"},
      {"a: [1]\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string"},
      {"- a\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into map[string]string"},
      {"just text\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `just text` into map[string]string"},
      {"a: 1\na: 2\n", "yaml: unmarshal errors:\n  line 2: mapping key \"a\" already defined at line 1"},
      {"a: b: c\n", "yaml: mapping values are not allowed in this context"},
  };
  for (const auto& [text, error] : cases) {
    ASSERT_TRUE(WriteFileAtomic(dir.file(), text).has_value());
    Result<FolderMetadata> meta = ReadFolderMetadata(dir.path());
    ASSERT_FALSE(meta.has_value()) << text;
    EXPECT_EQ(meta.error().message, error);
  }
  ASSERT_TRUE(RemoveFile(dir.file()).has_value());
  ASSERT_TRUE(MakeDirs(dir.file()).has_value());
  EXPECT_FALSE(ReadFolderMetadata(dir.path()).has_value());
}

TEST(FolderMetadata, EmptyMapRemovesTheFile) {
  TempDir dir;
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), {}).has_value());
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), {{"k", "v"}}).has_value());
  EXPECT_TRUE(PathExists(dir.file()));
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), {}).has_value());
  EXPECT_FALSE(PathExists(dir.file()));
}

TEST(FolderMetadata, RewriteKeepsPermissions) {
  TempDir dir;
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), {{"k", "v"}}).has_value());
  chmod(dir.file().c_str(), 0640);
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), {{"k", "w"}}).has_value());
  struct stat st;
  ASSERT_EQ(stat(dir.file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(*ReadFile(dir.file()), "k: w\n");
  EXPECT_FALSE(WriteFolderMetadata(JoinPath(dir.path(), "missing"), {{"k", "v"}}).has_value());
}

TEST(NaturalLess, Order) {
  std::vector<std::string> keys = {"file10.csv", "file2.csv", "ab", "a_b", "a",  "file1.csv", "x01", "x1",
                                   "x001",       "a10b",      "a1b", "a1_", "b",  "B",         "10",  "9"};
  std::vector<std::string> sorted = keys;
  std::stable_sort(sorted.begin(), sorted.end(), NaturalLess);
  EXPECT_EQ(sorted, (std::vector<std::string>{"9", "10", "B", "a", "a_b", "a1b", "a1_", "a10b", "ab", "b",
                                              "file1.csv", "file2.csv", "file10.csv", "x1", "x01", "x001"}));
}

TEST(NaturalLess, Pairs) {
  EXPECT_TRUE(NaturalLess("file2.csv", "file10.csv"));
  EXPECT_FALSE(NaturalLess("file10.csv", "file2.csv"));
  EXPECT_TRUE(NaturalLess("a_b", "ab"));
  EXPECT_TRUE(NaturalLess("abc", "abcd"));
  EXPECT_FALSE(NaturalLess("abc", "abc"));
  // A letter after a digit comes before a non-letter, otherwise after it.
  EXPECT_TRUE(NaturalLess("1a", "1_"));
  EXPECT_TRUE(NaturalLess("_", "a"));
  // Leading zeros: equal values, the shorter run first.
  EXPECT_TRUE(NaturalLess("x1", "x01"));
  // After a non-zero digit a zero keeps its weight: 10 vs 1_ compares 10 with 1.
  EXPECT_TRUE(NaturalLess("1_", "10"));
  EXPECT_TRUE(NaturalLess("10", "15"));
  EXPECT_TRUE(NaturalLess("15", "100"));
  EXPECT_TRUE(NaturalLess("a_b", "a1b"));
}

}  // namespace
}  // namespace quarn
