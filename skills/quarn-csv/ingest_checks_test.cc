/*
 * Checks the path mapping and the column comparison on in-memory strings, with no files involved.
 * The comparison runs from a table of bodies, headers and expected results.
 */
#include "ingest_checks.h"

#include <gtest/gtest.h>

namespace quarn::csv {
namespace {

TEST(CsvAssetPathTest, Table) {
  EXPECT_EQ(csvAssetPath("tables/orders.md"), "orders.csv");
  EXPECT_EQ(csvAssetPath("tables/sales/2024.md"), "sales/2024.csv");
  EXPECT_EQ(csvAssetPath("tables/Data.CSV.md"), "Data.CSV.csv");
  EXPECT_EQ(csvAssetPath("other/x"), "other/x.csv");
}

TEST(ColumnsMatchTest, Table) {
  // The second table sits under a deeper heading; its row "other" must not be taken for a column,
  // or the first case would fail.
  const std::string body =
      "# Columns\n\n| Name | Type |\n| --- | --- |\n| id | integer |\n| name | string |\n"
      "\n## Data Profile\n\n| Column | Non-Null |\n| --- | --- |\n| other | 1 |\n";
  // A Columns table without data rows matches an empty header, while a body without that section
  // fails even then. Header cells are trimmed, but case and order count.
  const struct {
    std::string body;
    std::vector<std::string> header;
    bool want;
  } cases[] = {
      {body, {"id", "name"}, true},
      {body, {" id ", "name\t"}, true},
      {body, {"name", "id"}, false},
      {body, {"id"}, false},
      {body, {"id", "name", "email"}, false},
      {body, {"id", "Name"}, false},
      {"### Columns\n\n| Name | Type |\n|---|---|\n| id | x |\n|  | skipped |\n| name |\n", {"id", "name"}, true},
      {"# Overview\n\nNo table here.\n", {}, false},
      {"# Columns\n\n| Name | Type |\n| --- | --- |\n", {}, true},
      {"# Columns\n\n| Name | Type |\n| --- | --- |\n| a\\|b | string |\n", {"a|b"}, false},
      {"# columns\n\n| Name |\n| id |\n", {"id"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(columnsMatch(c.body, c.header), c.want)
        << c.body << ::testing::PrintToString(c.header);
  }
}

}  // namespace
}  // namespace quarn::csv
