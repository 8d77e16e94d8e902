/*
 * Pins column profiles down with small tables worked out by hand, then holds the streaming scan to
 * the same answers. columnTypes must run before columnProfiles, which needs its types to tell
 * numeric columns from text. ScanTableText gets the raw text and has to match both functions on
 * one thread and on several. Its one-pass result then serves as the reference for runs cut into
 * ranges of a few bytes, where TrickyTable makes records straddle the cuts. Errors are compared as
 * whole messages, so line and column must survive the cutting too.
 */
#include "profiles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "column_types.h"
#include "csv_reader.h"
#include "table_scan.h"
#include "quarn/numbers.h"

namespace quarn::csv {
namespace {

TEST(ColumnProfilesTest, CountsMinMaxValuesAndSemantic) {
  std::vector<std::string> header = {"n", "word", "mail", "gap"};
  std::vector<std::vector<std::string>> rows = {
      {"3", "Zeta", "a@b.co", ""},
      {"1000000", "alpha", "c@d.co"},
      {" 3 ", "", "e@f.co", " "},
      {"0.00001", "Zeta", "g@h.co", "", "extra"},
  };
  auto types = columnTypes(header, rows);
  ASSERT_EQ(types, (std::vector<std::string>{"number", "string", "string", "string"}));
  auto p = columnProfiles(header, rows, types);
  ASSERT_EQ(p.size(), 4u);
  // Cells are trimmed before they are compared, so "3" and " 3 " make one value: 4 non-null, 3
  // distinct. The minimum and maximum are reformatted as numbers, while the listed values keep
  // their spelling and sort as text.
  EXPECT_EQ(p[0], (ColumnProfile{"n", 4, 0, 3, "1e-05", "1e+06", "", {"0.00001", "1000000", "3"}}));
  // Text is ordered by bytes, where capitals precede small letters, so "Zeta" is the minimum.
  EXPECT_EQ(p[1], (ColumnProfile{"word", 3, 1, 2, "Zeta", "alpha", "", {"Zeta", "alpha"}}));
  EXPECT_EQ(p[2].Semantic, "email");
  EXPECT_EQ(p[2].Distinct, 4);
  // Empty, blank and missing cells all count as null; the fifth cell of the last row has no column
  // and is dropped.
  EXPECT_EQ(p[3], (ColumnProfile{"gap", 0, 4, 0, "", "", "", {}}));
}

TEST(ColumnProfilesTest, LateCellsThatBreakTheTypeAreSkippedForMinMax) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 1000; ++i) rows.push_back({std::to_string(i + 3)});
  rows.push_back({"n/a"});
  // The early rows settle the type, so "n/a" in row 1001 leaves it "integer". That cell still
  // counts as non-null and distinct, but has no number to offer the minimum or maximum.
  auto types = columnTypes({"v"}, rows);
  ASSERT_EQ(types[0], "integer");
  auto p = columnProfiles({"v"}, rows, types);
  EXPECT_EQ(p[0].NonNull, 1001);
  EXPECT_EQ(p[0].Distinct, 1001);
  EXPECT_EQ(p[0].Min, "3");
  EXPECT_EQ(p[0].Max, "1002");
  EXPECT_TRUE(p[0].Values.empty());
}

TEST(ColumnProfilesTest, TwelveDistinctValuesAreListedThirteenAreNot) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 13; ++i) rows.push_back({std::string(1, static_cast<char>('a' + i))});
  auto p13 = columnProfiles({"c"}, rows, {"string"});
  EXPECT_TRUE(p13[0].Values.empty());
  // Drops "m", which leaves "a" to "l": exactly kMaxEnumerated values.
  rows.pop_back();
  auto p12 = columnProfiles({"c"}, rows, {"string"});
  EXPECT_EQ(p12[0].Values.size(), 12u);
}

// -0 and 0 compare equal, so the later one must not replace the first, and nan must not displace
// either bound.
TEST(ColumnProfilesTest, NumericMinimumKeepsTheFirstOfEqualValues) {
  auto p = columnProfiles({"z"}, {{"-0"}, {"0"}, {"nan"}}, {"number"});
  EXPECT_EQ(p[0].Min, "-0");
  EXPECT_EQ(p[0].Max, "-0");
}

// The streaming scan must give what the whole-table functions give.
TEST(ParseNumericCellTest, AgreesWithTheGeneralParser) {
  // The cells include long digit strings, where a shortcut could round differently:
  // 9007199254740993 is 2^53 + 1, which no double holds exactly.
  for (std::string_view cell :
       {"0", "-0", "+7", "007", "5.", ".5", "-.5", "0.1", "1.25", "-1234.56", "99.999",
        "123456789012345", "1234567890123456", "12345678.9012345", "0.30000000000000004", "1e3",
        "1.5E-2", "1,5", "1..2", "-", "+", ".", "", "0x10", "inf", "nan", " 1", "9007199254740993"}) {
    double fast = 0;
    const bool ok = ParseNumericCell(cell, &fast);
    auto general = ParseFloat(cell);
    ASSERT_EQ(ok, general.has_value()) << cell;
    if (!ok) continue;
    // Only a NaN differs from itself; comparing two of them with EXPECT_EQ would fail.
    if (*general != *general) {
      EXPECT_NE(fast, fast) << cell;
      continue;
    }
    EXPECT_EQ(fast, *general) << cell;
    // Equality cannot tell -0 from 0, so the sign is checked separately.
    EXPECT_EQ(std::signbit(fast), std::signbit(*general)) << cell;
  }
}

TEST(ScanTableTest, AgreesWithTheWholeTableFunctions) {
  std::string text = "id,name,score,when\n";
  for (int i = 0; i < 30000; ++i) {
    // One score is not a number, and four rows in five carry a fifth cell that the header does not
    // name.
    text += std::to_string(i) + ",\"n" + std::to_string(i % 7) + "\"," +
            (i == 1800 ? "bad" : std::to_string(i * 0.5)) + ",2024-01-0" + std::to_string(i % 9 + 1) +
            (i % 5 == 0 ? "" : ",x") + "\n";
  }
  auto table = ParseCSVText(text);
  ASSERT_TRUE(table);
  auto types = columnTypes(table->header, table->rows);
  auto profiles = columnProfiles(table->header, table->rows, types);
  // With six decimals from std::to_string the rows come to about 1.06 million bytes, just over the
  // smallest default range of 1 MiB. So 3 threads get two ranges, and two of them work; a
  // noticeably shorter text would fit one range and take the one-pass path.
  for (size_t threads : {1, 3}) {
    auto scan = ScanTableText(text, {.profile = true, .keep_profiles = true, .sample = 3}, threads);
    ASSERT_TRUE(scan) << scan.error().message;
    EXPECT_EQ(scan->types, types);
    EXPECT_EQ(scan->profiles, profiles) << threads;
    EXPECT_EQ(scan->rows, 30000);
    EXPECT_EQ(scan->sample, std::vector<std::vector<std::string>>(table->rows.begin(),
                                                                  table->rows.begin() + 3));
  }
}

TEST(ScanTableTest, ParseErrorAfterTheTypedRowsFailsTheScan) {
  std::string text = "a,b\n";
  for (int i = 0; i < 20000; ++i) text += "1,2\n";
  text += "3,\"open\n";
  for (size_t threads : {1, 2}) {
    auto scan = ScanTableText(text, {.profile = true, .keep_profiles = true, .sample = 2}, threads);
    ASSERT_FALSE(scan);
    EXPECT_EQ(scan.error().message,
              "parse error on line 20002, column 9: extraneous or missing \" in quoted-field");
  }
}

TEST(ScanTableTest, EmptyInputAndHeaderOnly) {
  // Line breaks alone make no record, which is a successful scan without columns, not an error.
  auto empty = ScanTableText("\n\n", {.profile = true, .keep_profiles = true, .sample = 5});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->header.empty());
  EXPECT_TRUE(empty->profiles.empty());
  auto header_only = ScanTableText("a,b\n", {.profile = true, .keep_profiles = true, .sample = 5});
  ASSERT_TRUE(header_only);
  EXPECT_EQ(header_only->types, (std::vector<std::string>{"string", "string"}));
  EXPECT_EQ(header_only->profiles[1], (ColumnProfile{"b", 0, 0, 0, "", "", "", {}}));
  EXPECT_TRUE(header_only->sample.empty());
}

}  // namespace
}  // namespace quarn::csv

namespace quarn::csv {
namespace {

// A table whose quoted cells span lines and hold commas and doubled
// quotes, so that small ranges often begin inside one. Its columns of
// mostly distinct values (id, amount, user) are gathered by hash part on
// several threads, the others kept per thread (level holds equal numbers
// in different spellings).
std::string TrickyTable(const std::string& eol, int rows) {
  std::string text = "id,note,amount,user,level,mail" + eol;
  for (int i = 0; i < rows; ++i) {
    text.append(std::to_string(i % 997)).append(",");
    // Every third note spans three lines. A doubled quote flips the quote state twice, so counting
    // quotes per range still tells whether the next range begins inside a cell.
    if (i % 3 == 0) {
      text.append("\"line one").append(eol).append("\"\"two\"\", ");
      text.append(std::to_string(i % 11)).append(eol).append("three\"");
    } else {
      text.append("plain").append(std::to_string(i % 5));
    }
    // Rows 0, 17 and 40 are all zero, so the minimum must come from row 0 whichever range finishes
    // first.
    text.append(",").append(i == 17 ? std::string("-0") : i == 40 ? "0" : std::to_string(i * 0.25));
    text.append(",");
    if (i % 10 == 0) {
      text.append(" ");
    } else {
      text.append("p").append(std::to_string(i)).append("@x.io");
    }
    // Few values, equal numbers among them: the first in the file wins.
    static const char* const kLevels[] = {"-0", "1.0", "0", "-1", "0.0", "1", "-1.0", "-0.0"};
    text.append(",").append(kLevels[(i / 3 + i % 5) % 8]);
    // Every fourth row lacks its last cell. The others hold 13 addresses, one too many to be
    // listed.
    if (i % 4 != 0) text.append(",u").append(std::to_string(i % 13)).append("@x.io");
    text.append(eol);
    if (i % 50 == 0) text += eol;  // empty lines make no record
  }
  return text;
}

TEST(ScanTableTest, RangesOnThreadsGiveTheOnePassResult) {
  for (const std::string eol : {"\n", "\r\n"}) {
    for (bool last_eol : {true, false}) {
      std::string text = TrickyTable(eol, 3000);
      // Row 2999 is followed by no empty line, so this cuts exactly the last record's line break.
      if (!last_eol) text.resize(text.size() - eol.size());
      auto one = ScanTableText(text, {.profile = true, .keep_profiles = true, .sample = 4});
      ASSERT_TRUE(one) << one.error().message;
      EXPECT_EQ(one->rows, 3000);
      // Ranges of 7 bytes are shorter than a record, so many contain no record start and must add
      // nothing.
      for (size_t chunk : {7, 64, 1000, 4096}) {
        auto many = ScanTableText(text, {.profile = true, .keep_profiles = true, .sample = 4, .chunk_bytes = chunk}, 4);
        // The gathered values folded after every few ranges.
        auto rounds = ScanTableText(
            text, {.profile = true, .keep_profiles = true, .sample = 4, .chunk_bytes = chunk, .round_bytes = 3 * chunk}, 4);
        ASSERT_TRUE(rounds) << rounds.error().message;
        // Rounds of three ranges make folding and parsing overlap many times; without round_bytes,
        // all ranges after the first round form a single one.
        EXPECT_EQ(rounds->profiles, one->profiles) << chunk;
        EXPECT_EQ(rounds->profile_section, one->profile_section);
        // A sample longer than many ranges hold.
        auto long_sample = ScanTableText(text, {.sample = 2999, .chunk_bytes = chunk}, 3);
        ASSERT_TRUE(long_sample);
        auto long_one = ScanTableText(text, {.sample = 2999});
        // Ranges keep rows of their own, joined in file order up to the limit; 2999 leaves out
        // just the last row.
        EXPECT_EQ(long_sample->sample, long_one->sample);
        EXPECT_EQ(long_sample->sample.size(), 2999u);
        ASSERT_TRUE(many) << many.error().message;
        EXPECT_EQ(many->header, one->header);
        EXPECT_EQ(many->types, one->types);
        EXPECT_EQ(many->rows, one->rows) << chunk;
        EXPECT_EQ(many->sample, one->sample);
        EXPECT_EQ(many->profiles, one->profiles) << chunk;
        EXPECT_EQ(many->profile_section, one->profile_section);
      }
    }
  }
}

TEST(ScanTableTest, RangesReportTheFirstErrorOfTheFile) {
  struct Case {
    std::string tail;  // appended after the valid rows
    std::string message;
  };
  const std::string lines = "; parse error on line ";
  const std::vector<Case> cases = {
      {"1,a\"b,2\n", "parse error on line 3002, column 4: bare \" in non-quoted-field"},
      {"1,\"two\nlines\"x,3\n",
       "record on line 3002" + lines + "3003, column 6: extraneous or missing \" in quoted-field"},
      {"1,\"never closed\nat all\n",
       "record on line 3002" + lines + "3004, column 15: extraneous or missing \" in quoted-field"},
      // A second fault later must not win over the first.
      {"1,a\"b\r\n" + std::string(5000, 'x') + ",\"q\"z\n",
       "parse error on line 3002, column 4: bare \" in non-quoted-field"},
  };
  for (const Case& c : cases) {
    std::string text = "id,note,amount,mail\n";
    for (int i = 0; i < 1500; ++i) text += std::to_string(i) + ",\"a\nb\",1.5,x@y.io\n";
    text += c.tail + "9,ok,1,x@y.io\n";
    auto one = ScanTableText(text, {.profile = true, .keep_profiles = true, .sample = 2});
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error().message, c.message);
    for (size_t chunk : {5, 97, 4096}) {
      auto many = ScanTableText(text, {.profile = true, .keep_profiles = true, .sample = 2, .chunk_bytes = chunk}, 3);
      ASSERT_FALSE(many);
      // A stray quote flips the quote state of the ranges after it, so they may fail in places of
      // their own; the earliest failed range must decide.
      EXPECT_EQ(many.error().message, c.message) << chunk;
      // Failed and skipped ranges still count towards their round; otherwise the threads would
      // wait for its folds forever.
      auto rounds = ScanTableText(
          text, {.profile = true, .keep_profiles = true, .sample = 2, .chunk_bytes = chunk, .round_bytes = 2 * chunk}, 3);
      ASSERT_FALSE(rounds);
      EXPECT_EQ(rounds.error().message, c.message) << chunk;
    }
  }
}

}  // namespace
}  // namespace quarn::csv
