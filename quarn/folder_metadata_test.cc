/*
 * Checks the metadata file through real files on disk and the key order through direct
 * comparisons. The file tests write with WriteFolderMetadata or plant raw text with
 * WriteFileAtomic, then compare the exact bytes, the map read back or the error message. Each of
 * them works in its own TempDir, so they share no state and can run in any order. The NaturalLess
 * tests go from chosen pairs to a generated key set that is checked for the laws std::sort depends
 * on.
 */
#include "quarn/folder_metadata.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "quarn/fileio.h"

namespace quarn {
namespace {

// Gives one test its own directory. The destructor removes it with its contents, also when a
// failed ASSERT returns from the test early.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/quarn-meta-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  // The name is spelled out instead of taken from kFolderMetadataFile, so a changed constant fails
  // the tests that plant or read the file directly.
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
  // The texts call for different YAML styles: "yes" and the key 2024 could be taken for a boolean
  // and a number, "a: b" for a nested mapping, a leading space would be lost unquoted, and line
  // breaks need a block.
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
  // The map itself iterates file10.csv before file2.csv, so this text needs a separate sort by
  // natural order.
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
  // Unquoted scalars that YAML could resolve to a number, boolean, null or date. They must come
  // back as spelled, so 0.10 keeps its last zero; only the null forms, ~ and no value, turn into
  // empty text.
  ASSERT_TRUE(WriteFileAtomic(dir.file(), "# c\n42: true\nv: 0.10\nn: ~\ne:\nd: 2024-01-02\n").has_value());
  Result<FolderMetadata> meta = ReadFolderMetadata(dir.path());
  ASSERT_TRUE(meta.has_value()) << meta.error().message;
  EXPECT_EQ(*meta, (FolderMetadata{{"42", "true"}, {"v", "0.10"}, {"n", ""}, {"e", ""}, {"d", "2024-01-02"}}));
  // A file without any YAML node is no error: it reads like a missing file.
  for (std::string_view empty : {"", "# only a comment\n"}) {
    ASSERT_TRUE(WriteFileAtomic(dir.file(), empty).has_value());
    meta = ReadFolderMetadata(dir.path());
    ASSERT_TRUE(meta.has_value());
    EXPECT_TRUE(meta->empty());
  }
}

TEST(FolderMetadata, ReadErrors) {
  TempDir dir;
  // Messages are compared whole, line numbers included. The first four texts are valid YAML of the
  // wrong shape, the fifth repeats a key, and the last fails in the parser itself, so its message
  // has no unmarshal header.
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
  // A directory now takes the file's place. The path exists but cannot be read as a file, which
  // must be an error and not an empty map.
  ASSERT_TRUE(RemoveFile(dir.file()).has_value());
  ASSERT_TRUE(MakeDirs(dir.file()).has_value());
  EXPECT_FALSE(ReadFolderMetadata(dir.path()).has_value());
}

TEST(FolderMetadata, EmptyMapRemovesTheFile) {
  TempDir dir;
  // Nothing has been written yet: removing an absent file still counts as success.
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), {}).has_value());
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), {{"k", "v"}}).has_value());
  EXPECT_FALSE(IsMissing(dir.file()));
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), {}).has_value());
  EXPECT_TRUE(IsMissing(dir.file()));
}

TEST(FolderMetadata, RewriteKeepsPermissions) {
  TempDir dir;
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), {{"k", "v"}}).has_value());
  // 0640 differs from both 0600 and the 0644 usual under a 022 umask, so a rewrite that lost the
  // old mode would show.
  chmod(dir.file().c_str(), 0640);
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), {{"k", "w"}}).has_value());
  struct stat st;
  ASSERT_EQ(stat(dir.file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(*ReadFile(dir.file()), "k: w\n");
  // The writer does not create a missing parent directory.
  EXPECT_FALSE(WriteFolderMetadata(JoinPath(dir.path(), "missing"), {{"k", "v"}}).has_value());
}

TEST(NaturalLess, Order) {
  std::vector<std::string> keys = {"file10.csv", "file2.csv", "ab", "a_b", "a",  "file1.csv", "x01", "x1",
                                   "x001",       "a10b",      "a1b", "a1_", "b",  "B",         "10",  "9"};
  std::vector<std::string> sorted = keys;
  // The input has x01 before x1. A comparator that called them equal would leave them so under a
  // stable sort, and the check would fail.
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

// Runs of nineteen digits and more compare by their exact values.
TEST(NaturalLess, LongDigitRuns) {
  const std::string n19 = "9300000000000000000";                  // above 2^63
  const std::string n20 = "18446744073709551617";                 // 2^64 + 1
  const std::string n40 = "1234567890123456789012345678901234567890";
  // Wrapped into a signed 64-bit integer, n19 would turn negative and sort before 2.
  EXPECT_TRUE(NaturalLess("log-2.csv", "log-" + n19 + ".csv"));
  EXPECT_FALSE(NaturalLess("log-" + n19 + ".csv", "log-2.csv"));
  EXPECT_TRUE(NaturalLess("log-" + n19 + ".csv", "log-" + n20 + ".csv"));
  // Modulo 2^64 n20 is 1, so wrapping arithmetic would make these two keys tie.
  EXPECT_TRUE(NaturalLess("log-1.csv", "log-" + n20 + ".csv"));
  EXPECT_TRUE(NaturalLess("log-" + n20 + ".csv", "log-" + n40 + ".csv"));
  EXPECT_FALSE(NaturalLess("log-" + n40 + ".csv", "log-" + n20 + ".csv"));
  // Values that differ only in the last of forty digits.
  std::string n40b = n40;
  n40b.back() = '1';
  EXPECT_TRUE(NaturalLess(n40, n40b));
  EXPECT_FALSE(NaturalLess(n40b, n40));
  // Digits of other scripts count by their values; zeros stay zeros.
  EXPECT_TRUE(NaturalLess("x\xd9\xa3", "x10"));
  // The bytes d9 a0 are the Arabic-Indic zero. Here it only leads, so both keys are worth 1 and
  // the shorter goes first; in the next two checks the left run is worth 0 and sorts below 1
  // despite its extra digits. The literals are split because a hex escape would swallow the digit
  // after it.
  EXPECT_TRUE(NaturalLess("1", "\xd9\xa0" "1"));
  EXPECT_TRUE(NaturalLess("\xd9\xa0" "00", "\xd9\xa0" "1"));
  EXPECT_TRUE(NaturalLess("\xd9\xa0" "00", "1"));
  // Leading zeros aside, equal values: the shorter run first.
  EXPECT_TRUE(NaturalLess(n40, "00" + n40));
  EXPECT_FALSE(NaturalLess("00" + n40, n40));
  EXPECT_TRUE(NaturalLess("x" + n20, "x0" + n20));
  // The case that used to break transitivity.
  EXPECT_TRUE(NaturalLess(":", "2"));
  EXPECT_TRUE(NaturalLess(":", "200000000000000000000"));
  EXPECT_TRUE(NaturalLess("2", "200000000000000000000"));
  // After a non-zero digit, zeros keep their weight in long runs too.
  EXPECT_TRUE(NaturalLess("1" + std::string(25, '0') + "5", "1" + std::string(24, '0') + "50"));
  EXPECT_TRUE(NaturalLess("1_", "1" + std::string(30, '0')));
}

// Ordering a generated set of keys: every pair and triple obeys the rules of
// a strict weak order, and sorting agrees with the pairwise order. The set
// holds every short key over a few telling characters (zeros and other
// digits of two scripts, a letter, a punctuation mark) and random keys made
// of long digit runs.
TEST(NaturalLess, StrictWeakOrderOverGeneratedKeys) {
  static constexpr std::string_view kShort[] = {"0", "1", "9", "a", "_", "\xd9\xa0" /* Arabic-Indic 0 */,
                                                "\xd9\xa3" /* Arabic-Indic 3 */};
  std::vector<std::string> keys = {""};
  // Each round extends just the keys of the previous length, from begin to end, by every piece.
  // With the empty key that makes 1 + 7 + 49 + 343 = 400 keys.
  for (size_t begin = 0, len = 1; len <= 3; ++len) {
    size_t end = keys.size();
    for (size_t k = begin; k < end; ++k) {
      for (std::string_view c : kShort) keys.push_back(keys[k] + std::string(c));
    }
    begin = end;
  }
  static constexpr std::string_view kPieces[] = {
      "0", "00", "1", "2", "9", "19", "200000000000000000000", "9300000000000000000", "18446744073709551616",
      "a", "B", "_", ".", ":", "\xd9\xa3", "\xc3\xa9" /* e acute */};
  // The fixed seed yields the same keys on each run, so a failure can be repeated.
  uint32_t seed = 7;
  auto next = [&seed] {
    // A linear congruential step modulo 2^32. The low bits of such a generator repeat quickly, so
    // the result is taken from the upper half.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int i = 0; i < 100; ++i) {
    std::string key;
    int len = 1 + static_cast<int>(next() % 5);
    for (int j = 0; j < len; ++j) key += kPieces[next() % std::size(kPieces)];
    keys.push_back(key);
  }
  const size_t n = keys.size();
  // Holds every pairwise result. With 500 keys that is 250,000 comparisons, while the triple loop
  // below makes up to 125 million look-ups.
  std::vector<std::vector<char>> less(n, std::vector<char>(n));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) less[i][j] = NaturalLess(keys[i], keys[j]);
  }
  for (size_t i = 0; i < n; ++i) {
    ASSERT_FALSE(less[i][i]) << keys[i];
    for (size_t j = 0; j < n; ++j) {
      ASSERT_FALSE(less[i][j] && less[j][i]) << keys[i] << " " << keys[j];
      const bool ij_equivalent = !less[i][j] && !less[j][i];
      for (size_t k = 0; k < n; ++k) {
        if (less[i][j] && less[j][k] && !less[i][k]) {
          FAIL() << keys[i] << " < " << keys[j] << " < " << keys[k] << " but not " << keys[i] << " < " << keys[k];
        }
        // Equivalence must carry over as well: if i ties with j and j with k, then i ties with k.
        // This is what a strict weak order demands beyond a partial order.
        if (ij_equivalent && !less[j][k] && !less[k][j] && (less[i][k] || less[k][i])) {
          FAIL() << keys[i] << " ~ " << keys[j] << " ~ " << keys[k] << " but not " << keys[i] << " ~ " << keys[k];
        }
      }
    }
  }
  std::vector<std::string> sorted = keys;
  // Any violation above has already left the test, because std::sort has undefined behavior with
  // an inconsistent comparator.
  std::sort(sorted.begin(), sorted.end(), NaturalLess);
  // Neighbors are enough, since the order was just shown to be transitive. Equivalent neighbors
  // are allowed.
  for (size_t i = 1; i < n; ++i) EXPECT_FALSE(NaturalLess(sorted[i], sorted[i - 1])) << sorted[i];
}

// A key that is not UTF-8 is written as base64; a text key with the same
// spelling is another key, not a duplicate. Two equal base64 keys still are.
TEST(FolderMetadata, BinaryKeyBesideItsBase64Spelling) {
  TempDir dir;
  // The single byte e8 is not valid UTF-8. Its first six bits, 58, encode as 6 and the last two,
  // filled with zeros, as A, so its base64 is exactly the other key's text. Only the !!binary tag
  // tells them apart in the file.
  FolderMetadata meta = {{"\xe8", "bytes"}, {"6A==", "text"}};
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), meta).has_value());
  EXPECT_EQ(*ReadFile(dir.file()), "!!binary 6A==: bytes\n6A==: text\n");
  Result<FolderMetadata> back = ReadFolderMetadata(dir.path());
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, meta);
  // Planted by hand, because a map cannot hold the same key twice.
  ASSERT_TRUE(WriteFileAtomic(dir.file(), "!!binary 6A==: a\n!!binary 6A==: b\n").has_value());
  back = ReadFolderMetadata(dir.path());
  ASSERT_FALSE(back.has_value());
  EXPECT_EQ(back.error().message, "yaml: unmarshal errors:\n  line 2: mapping key \"6A==\" already defined at line 1");
}

TEST(FolderMetadata, LongNumbersInKeysAreWrittenInNumericOrder) {
  TempDir dir;
  // Byte order would put log-10.csv before log-2.csv.
  FolderMetadata meta = {{"log-9300000000000000000.csv", "big"}, {"log-2.csv", "two"}, {"log-10.csv", "ten"}};
  ASSERT_TRUE(WriteFolderMetadata(dir.path(), meta).has_value());
  EXPECT_EQ(*ReadFile(dir.file()), "log-2.csv: two\nlog-10.csv: ten\nlog-9300000000000000000.csv: big\n");
}

}  // namespace
}  // namespace quarn
