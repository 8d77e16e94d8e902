/*
 * Most cases go through ParseCSVText and need no file; readCSV comes in for buffer refills and the
 * open error. All flattens a table into one list of records, header first, so that expected values
 * follow the order of the input. Error texts are compared whole, line and column included.
 */
#include "csv_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace quarn::csv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows All(const std::string& text) {
  auto t = ParseCSVText(text);
  EXPECT_TRUE(t) << t.error().message;
  if (!t) return {};
  Rows out;
  // Input without records leaves header and rows empty and adds nothing, while a quoted empty
  // field makes a header of one empty cell and does count.
  if (!t->header.empty() || !t->rows.empty()) out.push_back(t->header);
  for (auto& r : t->rows) out.push_back(r);
  return out;
}

TEST(CsvReaderTest, Records) {
  const struct {
    std::string in;
    Rows want;
  } cases[] = {
      {"", {}},
      {"\n\r\n\n", {}},
      {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"a,b\n\n1\n\n1,2,3\n", {{"a", "b"}, {"1"}, {"1", "2", "3"}}},
      {" a , b\n", {{" a ", " b"}}},
      {"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}},
      {"\"two\r\nlines\",z\n", {{"two\nlines", "z"}}},
      {"a,,\n", {{"a", "", ""}}},
      {"\"\"\n", {{""}}},
      {"a\r\n", {{"a"}}},
      {"a\r", {{"a"}}},
      {"a\rb\n", {{"a\rb"}}},
      {"a,b\r\r\n", {{"a", "b\r"}}},
      {"\xef\xbb\xbfid,n\n", {{"\xef\xbb\xbfid", "n"}}},
      {"\"q\"", {{"q"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(All(c.in), c.want) << ::testing::PrintToString(c.in);
}

// Columns count bytes from 1. An unclosed quote is reported just behind the last byte, so "abc
// gives column 5. The record prefix appears only when the error lies on a later line than the
// record's start.
TEST(CsvReaderTest, ParseErrors) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"a,b\"c\n", "parse error on line 1, column 4: bare \" in non-quoted-field"},
      {"x\n\"ab\"c,d\n", "parse error on line 2, column 4: extraneous or missing \" in quoted-field"},
      {"\"abc", "parse error on line 1, column 5: extraneous or missing \" in quoted-field"},
      {"\"a\nb\nc", "record on line 1; parse error on line 3, column 2: extraneous or missing \" in quoted-field"},
      {"\"a\nb\",c\"d\n", "record on line 1; parse error on line 2, column 5: bare \" in non-quoted-field"},
      {"\"a\nb\"x\n", "record on line 1; parse error on line 2, column 2: extraneous or missing \" in quoted-field"},
  };
  for (const auto& c : cases) {
    auto t = ParseCSVText(c.in);
    ASSERT_FALSE(t) << c.in;
    EXPECT_EQ(t.error().message, c.want);
  }
}

TEST(CsvReaderTest, FileReadingAcrossBufferBoundaries) {
  // Records and a quoted cell far longer than the read buffer.
  std::string text = "id,text\r\n";
  for (int i = 0; i < 200000; ++i) text += std::to_string(i) + ",\"v\r\n" + std::to_string(i) + "\"\r\n";
  // Its first line is over 3 MiB, so the buffer must double from 1 to 4 MiB to hold it.
  text += "big,\"" + std::string(3 << 20, 'x') + "\n" + std::string(5, 'y') + "\"\n";
  char path[] = "/tmp/csv_reader_testXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  auto from_file = readCSV(path);
  // Removed before the results are checked, so that a failed check leaves no file behind.
  unlink(path);
  // Parsing from memory never refills, which makes it the reference for the file result.
  auto from_text = ParseCSVText(text);
  ASSERT_TRUE(from_file && from_text);
  EXPECT_EQ(from_file->header, from_text->header);
  ASSERT_EQ(from_file->rows.size(), 200001u);
  EXPECT_EQ(from_file->rows, from_text->rows);
  EXPECT_EQ(from_file->rows[7], (std::vector<std::string>{"7", "v\n7"}));
  // The 6 bytes beyond the x run are one LF and five y.
  EXPECT_EQ(from_file->rows.back()[1].size(), (3u << 20) + 6);
}

TEST(CsvReaderTest, OpenErrorNamesThePath) {
  auto missing = readCSV("/nonexistent/x.csv");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "open /nonexistent/x.csv: no such file or directory");
}

}  // namespace
}  // namespace quarn::csv
