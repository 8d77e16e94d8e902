#include "profiles.h"

#include <gtest/gtest.h>

#include "column_types.h"
#include "csv_reader.h"
#include "table_scan.h"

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
  EXPECT_EQ(p[0], (ColumnProfile{"n", 4, 0, 3, "1e-05", "1e+06", "", {"0.00001", "1000000", "3"}}));
  EXPECT_EQ(p[1], (ColumnProfile{"word", 3, 1, 2, "Zeta", "alpha", "", {"Zeta", "alpha"}}));
  EXPECT_EQ(p[2].Semantic, "email");
  EXPECT_EQ(p[2].Distinct, 4);
  EXPECT_EQ(p[3], (ColumnProfile{"gap", 0, 4, 0, "", "", "", {}}));
}

TEST(ColumnProfilesTest, LateCellsThatBreakTheTypeAreSkippedForMinMax) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 1000; ++i) rows.push_back({std::to_string(i + 3)});
  rows.push_back({"n/a"});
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
  rows.pop_back();
  auto p12 = columnProfiles({"c"}, rows, {"string"});
  EXPECT_EQ(p12[0].Values.size(), 12u);
}

TEST(ColumnProfilesTest, NumericMinimumKeepsTheFirstOfEqualValues) {
  auto p = columnProfiles({"z"}, {{"-0"}, {"0"}, {"nan"}}, {"number"});
  EXPECT_EQ(p[0].Min, "-0");
  EXPECT_EQ(p[0].Max, "-0");
}

// The streaming scan must give what the whole-table functions give.
TEST(ScanTableTest, AgreesWithTheWholeTableFunctions) {
  std::string text = "id,name,score,when\n";
  for (int i = 0; i < 30000; ++i) {
    text += std::to_string(i) + ",\"n" + std::to_string(i % 7) + "\"," +
            (i == 1800 ? "bad" : std::to_string(i * 0.5)) + ",2024-01-0" + std::to_string(i % 9 + 1) +
            (i % 5 == 0 ? "" : ",x") + "\n";
  }
  auto table = ParseCSVText(text);
  ASSERT_TRUE(table);
  auto types = columnTypes(table->header, table->rows);
  auto profiles = columnProfiles(table->header, table->rows, types);
  for (size_t threads : {1, 3}) {
    auto scan = ScanTableText(text, {.profile = true, .sample = 3}, threads);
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
    auto scan = ScanTableText(text, {.profile = true, .sample = 2}, threads);
    ASSERT_FALSE(scan);
    EXPECT_EQ(scan.error().message,
              "parse error on line 20002, column 9: extraneous or missing \" in quoted-field");
  }
}

TEST(ScanTableTest, EmptyInputAndHeaderOnly) {
  auto empty = ScanTableText("\n\n", {.profile = true, .sample = 5});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->header.empty());
  EXPECT_TRUE(empty->profiles.empty());
  auto header_only = ScanTableText("a,b\n", {.profile = true, .sample = 5});
  ASSERT_TRUE(header_only);
  EXPECT_EQ(header_only->types, (std::vector<std::string>{"string", "string"}));
  EXPECT_EQ(header_only->profiles[1], (ColumnProfile{"b", 0, 0, 0, "", "", "", {}}));
  EXPECT_TRUE(header_only->sample.empty());
}

}  // namespace
}  // namespace quarn::csv
