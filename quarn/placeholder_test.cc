#include "quarn/placeholder.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(IsPlaceholderDescriptionTest, GeneratedFormsAndEnrichedTexts) {
  const struct {
    const char* desc;
    bool placeholder;
  } cases[] = {
      {"", true},
      {" \t\n", true},
      {"SQLite table users", true},
      {"SQLite view v_users", true},
      {"MySQL table t", true},
      {"PostgreSQL view v", true},
      {"BigQuery table project.ds.t", true},
      {"MongoDB collection orders", true},
      {"File notes.txt", true},
      {"Directory data", true},
      {"Git file README", true},
      {"Git directory src", true},
      {"CSV file orders.csv", true},
      {"CSV file caf\xe9.csv", true},  // a Latin-1 byte is a character too
      {"  CSV file orders.csv \n", true},  // trimmed first
      {"API endpoint GET /pets", true},
      {"API schema Pet", true},
      {"GraphQL type User", true},
      {"GraphQL query users", true},
      {"GraphQL mutation addUser", true},
      {"GraphQL subscription onUser", true},
      {"No description available", true},
      // Not placeholders.
      {"csv file orders.csv", false},          // case-sensitive
      {"No description available.", false},   // anchored at the end
      {"CSV file", false},                     // needs a name
      {"CSV file ", false},                    // trimmed to "CSV file"
      {"CSV file a\nsecond line", false},      // . does not match LF
      {"The CSV file orders.csv", false},      // anchored at the start
      {"SQLite index idx", false},
      {"GraphQL enum Color", false},
      {"Orders placed by customers", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlaceholderDescription(c.desc), c.placeholder) << '"' << c.desc << '"';
  }
}

}  // namespace
}  // namespace quarn
