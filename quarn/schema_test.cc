/*
 * Compares the generated JSON with literal text and checks that a failed write is reported. One
 * small schema serves both the layout test and the write test.
 */
#include "quarn/schema.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace quarn {
namespace {

// One flag has only an env and the other only a default, so each optional key is seen both present
// and absent. The descriptions carry characters that the JSON writer escapes.
SkillSchema Tiny() {
  return {"tool", "Does <things> & more.",
          {{"run", "Run it.",
            {{"uri", "string", "Where.", true, "", "ENV_URI"},
             {"n", "int", "How many \"items\".", false, "100", ""}}},
           {"schema", "Describe.", {}}}};
}

TEST(SchemaJsonTest, IndentedWithOptionalKeys) {
  const std::string want = R"({
  "name": "tool",
  "description": "Does \u003cthings\u003e \u0026 more.",
  "commands": [
    {
      "name": "run",
      "description": "Run it.",
      "flags": [
        {
          "name": "uri",
          "type": "string",
          "description": "Where.",
          "required": true,
          "env": "ENV_URI"
        },
        {
          "name": "n",
          "type": "int",
          "description": "How many \"items\".",
          "required": false,
          "default": "100"
        }
      ]
    },
    {
      "name": "schema",
      "description": "Describe.",
      "flags": []
    }
  ]
}
)";
  EXPECT_EQ(SchemaJson(Tiny()), want);
}

TEST(SchemaJsonTest, NoCommandsIsAnEmptyList) {
  EXPECT_EQ(SchemaJson({"t", "d", {}}), "{\n  \"name\": \"t\",\n  \"description\": \"d\",\n  \"commands\": []\n}\n");
}

TEST(PrintSchemaTest, ReportsWriteFailure) {
  // On Linux this device opens normally but fails writes with "no space left", which may surface
  // only at the flush.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const Status st = PrintSchema(full, Tiny());
  // Closed before the assertion, which would leave the test early on failure.
  std::fclose(full);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message, "write output: no space left on device");
}

}  // namespace
}  // namespace quarn
