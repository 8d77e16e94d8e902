/*
 * Tables of single cells go through isDate and whole columns through inferType, while the last two
 * tests run columnTypes and renderColumns on small inputs. The loops share one assertion over all
 * their cases, so a failure prints the input that caused it. The tests share no state and can run
 * in any order.
 */
#include "column_types.h"

#include <gtest/gtest.h>

namespace quarn::csv {
namespace {

TEST(IsDateTest, Table) {
  const struct {
    const char* in;
    bool want;
  } cases[] = {
      {"2024-03-31", true},
      {"2024-02-29", true},
      {"2023-02-29", false},
      {"2024-02-30", false},
      {"2024-2-3", false},
      {"2024-13-01", false},
      {"2024-03-31T08:15:00Z", true},
      {"2024-03-31T8:15:00+02:00", true},
      {"2024-03-31T08:15:00.123-05:30", true},
      {"2024-03-31T08:15:00,5Z", true},
      {"2024-03-31T08:15:00", false},
      {"2024-03-31T24:00:00Z", false},
      {"2024-03-31T08:60:00Z", false},
      {"2024-03-31T08:15:00+0200", false},
      {"2024-03-31 08:15:00", true},
      {"2024-03-31 08:15:00.5", true},
      {"2024-03-31 08:15", false},
      {"2024-03-31 08:15:00Z", false},
      {"2024-03-31x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDate(c.in), c.want) << c.in;
}

// The integer cases sit at both ends of the signed 64-bit range; one above the upper end falls
// back to number. Blank cells do not vote, so a column of blanks ends as string, like an empty
// one.
TEST(InferTypeTest, Table) {
  const struct {
    std::vector<std::string> in;
    const char* want;
  } cases[] = {
      {{"1", "0"}, "integer"},
      {{"1", "2.5"}, "number"},
      {{"yes", "1"}, "string"},
      {{"TRUE", "No", "f"}, "boolean"},
      {{"t", "", " yes "}, "boolean"},
      {{"9223372036854775807", "-9223372036854775808", "+4"}, "integer"},
      {{"9223372036854775808"}, "number"},
      {{"1e5", "-inf", "NaN", "0x1p-2", "1_000.5"}, "number"},
      {{"-nan"}, "string"},
      {{"1e400"}, "string"},
      {{"2024-01-01", " 2024-01-02T00:00:00Z"}, "date"},
      {{"", "  ", "\t"}, "string"},
      {{}, "string"},
      {{"1,5"}, "string"},
  };
  for (const auto& c : cases) EXPECT_EQ(inferType(c.in), c.want) << ::testing::PrintToString(c.in);
}

TEST(ColumnTypesTest, OnlyTheFirstThousandRowsVoteAndShortRowsAbstain) {
  std::vector<std::vector<std::string>> rows(1000, {"1", "x"});
  // A vote from row 1001 would turn the first column into string.
  rows.push_back({"oops", "y"});
  rows[3] = {"2"};  // no second cell: no vote
  EXPECT_EQ(columnTypes({"n", "s", "none"}, rows),
            (std::vector<std::string>{"integer", "string", "string"}));
}

TEST(RenderColumnsTest, SanitisesNamesAndFillsMissingTypes) {
  // The third name has no type and gets string. An unescaped pipe or a kept line feed would break
  // its table row.
  EXPECT_EQ(renderColumns({" id ", "a|b", "two\nlines"}, {"integer", "string"}),
            "# Columns\n\n| Name | Type |\n| --- | --- |\n"
            "| id | integer |\n| a\\|b | string |\n| two lines | string |\n");
  EXPECT_EQ(renderColumns({}, {}), "# Columns\n\n| Name | Type |\n| --- | --- |\n");
}

}  // namespace
}  // namespace quarn::csv
