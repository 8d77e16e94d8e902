/*
 * Pins the exact text of the JSON writer: string escapes, the indented layout and the switch
 * between plain and exponent floats. Whole strings are compared, so a change in spacing, member
 * order or digits shows up here.
 */
#include "quarn/json_writer.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(JsonWriterTest, StringEscapes) {
  std::string out;
  AppendJsonString(out, "a\"\\\n\r\t\b\f\x01<>&'/\u00e9\u2028\u2029\xff");
  // The accented letter comes out unchanged, while the stray byte 0xff, which is not valid UTF-8,
  // becomes an escape.
  EXPECT_EQ(out, R"("a\"\\\n\r\t\b\f\u0001\u003c\u003e\u0026'/)" "\u00e9" R"(\u2028\u2029\ufffd")");
}

TEST(JsonWriterTest, IndentedLayout) {
  Json item = Json::MakeObject();
  item.Set("required", Json::Bool(true)).Set("n", Json::Int(-3));
  Json list = Json::MakeArray();
  list.Push(std::move(item));
  Json root = Json::MakeObject();
  root.Set("name", Json::String("x"))
      .Set("flags", std::move(list))
      .Set("empty", Json::MakeArray())
      .Set("none", Json::Null());
  EXPECT_EQ(root.Indented(),
            "{\n"
            "  \"name\": \"x\",\n"
            "  \"flags\": [\n"
            "    {\n"
            "      \"required\": true,\n"
            "      \"n\": -3\n"
            "    }\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"none\": null\n"
            "}");
}

TEST(JsonWriterTest, FloatForms) {
  EXPECT_EQ(FormatJsonFloat(0), "0");
  EXPECT_EQ(FormatJsonFloat(66.7), "66.7");
  EXPECT_EQ(FormatJsonFloat(100), "100");
  // The upper limit itself already takes an exponent.
  EXPECT_EQ(FormatJsonFloat(1e21), "1e+21");
  EXPECT_EQ(FormatJsonFloat(1e-7), "1e-07");
  EXPECT_EQ(FormatJsonFloat(123456789), "123456789");
}

}  // namespace
}  // namespace quarn
