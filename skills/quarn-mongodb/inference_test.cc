/*
 * Checks the inference helpers from single values up to the finished table, without a database.
 * The type and percentage tests pin the mappings that the field test then relies on, and the last
 * test compares the rendered Markdown byte for byte. Documents and rows are built in memory as
 * literals, so the tests share no state and can run in any order.
 */
#include "inference.h"

#include <gtest/gtest.h>

namespace quarn::mongodb {
namespace {

TEST(TypeName, FollowsTheBsonTable) {
  struct Case {
    BsonType type;
    const char* want;
  } cases[] = {
      {BsonType::kNull, "null"},         {BsonType::kBool, "boolean"},
      {BsonType::kInt32, "number"},      {BsonType::kInt64, "number"},
      {BsonType::kDouble, "number"},     {BsonType::kString, "string"},
      {BsonType::kObjectId, "objectId"}, {BsonType::kDateTime, "date"},
      {BsonType::kArray, "array"},       {BsonType::kDocument, "object"},
      {BsonType::kDecimal128, "string"}, {BsonType::kBinary, "string"},
      {BsonType::kTimestamp, "string"},  {BsonType::kRegex, "string"},
      {BsonType::kCode, "string"},       {BsonType::kCodeWithScope, "string"},
      {BsonType::kSymbol, "string"},     {BsonType::kMinKey, "string"},
      {BsonType::kMaxKey, "string"},     {BsonType::kUndefined, "string"},
      {BsonType::kDbPointer, "string"},
  };
  // The enum class has no stream operator, so the cast prints the numeric code that identifies the
  // failing case.
  for (const Case& c : cases) EXPECT_EQ(TypeName(c.type), c.want) << int(c.type);
}

// The halves are 1 of 8, 12.5 giving 13, and 1 of 200, 0.5 giving 1. Just below a half, 1 of 201
// is about 0.498 and gives 0.
TEST(PresencePct, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(PresencePct(1, 8), 13);
  EXPECT_EQ(PresencePct(2, 3), 67);
  EXPECT_EQ(PresencePct(1, 3), 33);
  EXPECT_EQ(PresencePct(1, 200), 1);
  EXPECT_EQ(PresencePct(1, 201), 0);
  EXPECT_EQ(PresencePct(3, 3), 100);
}

// The field n is an int32, a double and a decimal128: the first two merge into "number" and the
// third reads "string". A null still counts as present, so name is held by 2 of 3 documents, 67%.
TEST(InferFields, JoinsTypesAndCountsPresence) {
  const std::vector<SampledDoc> docs = {
      {{"_id", BsonType::kObjectId}, {"name", BsonType::kString}, {"n", BsonType::kInt32}},
      {{"_id", BsonType::kObjectId}, {"name", BsonType::kNull}, {"n", BsonType::kDouble}},
      {{"_id", BsonType::kObjectId}, {"tags", BsonType::kArray}, {"n", BsonType::kDecimal128}},
  };
  const std::vector<fieldProfile> want = {
      {"_id", "objectId", 100},
      {"n", "number / string", 100},
      {"name", "null / string", 67},
      {"tags", "array", 33},
  };
  EXPECT_EQ(inferFields(docs), want);
  // Without documents there are no fields, so no percentage is computed and no division by zero
  // arises.
  EXPECT_TRUE(inferFields({}).empty());
}

// No fields still give the heading and the table header. In the second case the pipe is escaped,
// the CR LF pair becomes one space and the trailing space is dropped, which keeps the row on one
// line with three cells.
TEST(RenderColumns, WholeSection) {
  EXPECT_EQ(renderColumns({}), "# Columns\n\n| Name | Type | Presence |\n| --- | --- | --- |\n");
  EXPECT_EQ(renderColumns({{"_id", "objectId", 100}, {"a|b\r\nc ", "null / string", 13}}),
            "# Columns\n\n"
            "| Name | Type | Presence |\n"
            "| --- | --- | --- |\n"
            "| _id | objectId | 100% |\n"
            "| a\\|b c | null / string | 13% |\n");
}

}  // namespace
}  // namespace quarn::mongodb
