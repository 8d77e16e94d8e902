/*
 * Checks the YAML conversion through its public entry points, comparing the dumped JSON or the
 * error message as text. AsJson folds both outcomes into one string, so a table can hold successes
 * and failures side by side. The last test goes through toJSON from the spec loader, which puts
 * its own prefix before the same errors.
 */
#include "yaml_json.h"

#include <gtest/gtest.h>

#include "spec_loader.h"

namespace quarn::openapi {
namespace {

using nlohmann::json;

// Failures get the prefix "error: ", so an expected error is written just like expected JSON.
// dump() without arguments gives compact text with keys in sorted order.
std::string AsJson(std::string_view yaml) {
  auto v = YamlToJson(yaml);
  if (!v) return "error: " + v.error().message;
  return v->dump();
}

// Covers the near misses as well as the accepted forms: "nULL", "yes" and "0x" must stay strings.
// 18446744073709551615 lies above the signed range and must keep every digit, and 2.0 must not
// collapse to 2.
TEST(YamlToJsonTest, ResolvesPlainScalars) {
  struct Case {
    std::string yaml, json;
  } cases[] = {
      {"a: ", R"({"a":null})"},
      {"a: ~", R"({"a":null})"},
      {"a: [null, Null, NULL, nULL]", R"({"a":[null,null,null,"nULL"]})"},
      {"a: [true, True, TRUE, false, False, FALSE]", R"({"a":[true,true,true,false,false,false]})"},
      {"a: [yes, no, on, off, y, n]", R"({"a":["yes","no","on","off","y","n"]})"},
      {"a: [0, 42, -7, +3, 1_000]", R"({"a":[0,42,-7,3,1000]})"},
      {"a: [0x1F, 0o17, 017, 0b101]", R"({"a":[31,15,15,5]})"},
      {"a: 18446744073709551615", R"({"a":18446744073709551615})"},
      {"a: [1.5, -0.25, .5, 1e3, 2.0]", R"({"a":[1.5,-0.25,0.5,1000.0,2.0]})"},
      {"a: [2026-08-30, 2026-08-30T21:19:35+02:00]", R"({"a":["2026-08-30","2026-08-30T21:19:35+02:00"]})"},
      {"a: [1.0.0, 3.1.0, 12abc, -, .., 0x]", R"({"a":["1.0.0","3.1.0","12abc","-","..","0x"]})"},
      {"a: ['1', \"true\", '~']", R"({"a":["1","true","~"]})"},
      {"a: |\n  text\n  more\n", R"({"a":"text\nmore\n"})"},
      {"a: [!!str 12, !!int '12', !!float 1, !!bool 'true', !!null '']",
       R"({"a":["12",12,1.0,true,null]})"},
      {"a: !custom 5", R"({"a":5})"},
      {"", "null"},
      {"plain text", R"("plain text")"},
  };
  // The YAML text is printed on failure because it is the only thing that identifies a case.
  for (const Case& c : cases) EXPECT_EQ(AsJson(c.yaml), c.json) << c.yaml;
}

// Quoted or !!str keys pass, as do plain ones that resolve to strings, like yes and 1.0.0.
// Numbers, booleans, nulls, dates and sequences fail with their source line. The last two cases
// are about values: an infinity, and text that does not fit its tag.
TEST(YamlToJsonTest, KeysMustBeStrings) {
  struct Case {
    std::string yaml, json;
  } cases[] = {
      {"'200': a\n\"404\": b\ndefault: c\nyes: d\n1.0.0: e\n",
       R"({"1.0.0":"e","200":"a","404":"b","default":"c","yes":"d"})"},
      {"!!str 200: a", R"({"200":"a"})"},
      {"a:\n  200: x\n",
       "error: yaml: line 2: mapping key 200 is not a string, so the document cannot be written "
       "as JSON (quote the key)"},
      {"true: x", "error: yaml: line 1: mapping key true is not a string, so the document cannot "
                  "be written as JSON (quote the key)"},
      {"~: x", "error: yaml: line 1: mapping key ~ is not a string, so the document cannot be "
               "written as JSON (quote the key)"},
      {"2026-01-01: x", "error: yaml: line 1: mapping key 2026-01-01 is not a string, so the "
                        "document cannot be written as JSON (quote the key)"},
      {"? [a, b]\n: x\n", "error: yaml: line 1: mapping key of sequence kind is not a string, so "
                          "the document cannot be written as JSON (quote the key)"},
      {"a: .inf", "error: yaml: line 1: json: unsupported value .inf"},
      {"a: !!int x", "error: yaml: line 1: cannot decode \"x\" as a !!int"},
  };
  for (const Case& c : cases) EXPECT_EQ(AsJson(c.yaml), c.json) << c.yaml;
}

TEST(YamlToJsonTest, AliasesAndMergeKeys) {
  EXPECT_EQ(AsJson("base: &b {x: 1, y: 2}\nuse: *b\n"),
            R"({"base":{"x":1,"y":2},"use":{"x":1,"y":2}})");
  // The own x: 0 beats the 1 from a, y is 2 because a is listed before b, and only z comes from b.
  EXPECT_EQ(AsJson("a: &a {x: 1, y: 2}\nb: &b {y: 3, z: 4}\n"
                   "c:\n  <<: [*a, *b]\n  x: 0\n"),
            R"({"a":{"x":1,"y":2},"b":{"y":3,"z":4},"c":{"x":0,"y":2,"z":4}})");
  EXPECT_EQ(AsJson("c:\n  <<: 5\n"),
            "error: yaml: line 2: map merge requires a mapping or a list of mappings");
}

// Both inputs are small as text. The assertions ask only for an error with the "yaml: " prefix,
// not for a particular message.
TEST(YamlToJsonTest, HostileInputEndsInAnError) {
  // Each level doubles the nodes: 2^30 nodes once expanded.
  std::string bomb = "a0: &a0 [x, x]\n";
  // Every list names the previous one twice, so the expanded size doubles per step while the
  // nesting grows by just one. Some thirty levels stay far below kMaxNesting, so the converter's
  // depth check cannot stop this; the parser has to refuse it.
  for (int i = 1; i <= 30; ++i) {
    const std::string n = std::to_string(i), prev = std::to_string(i - 1);
    bomb.append("a").append(n).append(": &a").append(n);
    bomb.append(" [*a").append(prev).append(", *a").append(prev).append("]\n");
  }
  auto v = YamlToJson(bomb);
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().message.find("yaml: "), std::string::npos) << v.error().message;

  // 2000 open brackets exceed kMaxNesting and are never closed.
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "[";
  v = YamlToJson(deep);
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().message.find("yaml: "), std::string::npos) << v.error().message;
}

TEST(ToJsonTest, WritesYamlAsJson) {
  // The version 3.0.0 needs no quotes, since its second dot keeps it from being a float, while the
  // status code 200 does.
  auto out = toJSON("openapi: 3.0.0\npaths:\n  /a: {get: {responses: {'200': {description: ok}}}}\n");
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ(*out, R"({"openapi":"3.0.0","paths":{"/a":{"get":{"responses":{"200":{"description":"ok"}}}}}})");
  // The unquoted 200 is on the fifth line, and that is the line the message must name.
  out = toJSON("paths:\n  /a:\n    get:\n      responses:\n        200: {}\n");
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message,
            "parse spec: yaml: line 5: mapping key 200 is not a string, so the document cannot "
            "be written as JSON (quote the key)");
  out = toJSON("a: [b\n");
  ASSERT_FALSE(out);
  // rfind with position 0 tests for a prefix, leaving the line number and the parser's wording
  // open.
  EXPECT_EQ(out.error().message.rfind("parse spec: yaml: line ", 0), 0u) << out.error().message;
}

}  // namespace
}  // namespace quarn::openapi
