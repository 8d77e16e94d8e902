#include "quarn/yaml.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(ParseYaml, BuildsTreeWithLiteralTextsTagsAndPositions) {
  Result<YamlNode> r = ParseYaml(
      "# comment\n"
      "a: 0.10\n"
      "b: 'quoted'\n"
      "c: !!str 42\n"
      "d:\n"
      "  - x\n"
      "  - |\n"
      "    block\n"
      "e: {f: ~}\n");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  ASSERT_EQ(r->kind, YamlNode::Kind::kMapping);
  ASSERT_EQ(r->members.size(), 5u);
  const YamlNode* a = r->Find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value, "0.10");
  EXPECT_EQ(a->style, YamlNode::Style::kPlain);
  EXPECT_EQ(ResolvedTag(*a), "!!float");
  EXPECT_EQ(a->line, 2);
  EXPECT_EQ(a->column, 4);
  EXPECT_EQ(r->Find("b")->style, YamlNode::Style::kQuoted);
  EXPECT_EQ(ResolvedTag(*r->Find("b")), "!!str");
  EXPECT_EQ(r->Find("c")->tag, "!!str");
  const YamlNode* d = r->Find("d");
  ASSERT_EQ(d->kind, YamlNode::Kind::kSequence);
  ASSERT_EQ(d->items.size(), 2u);
  EXPECT_EQ(d->items[1].value, "block\n");
  EXPECT_EQ(d->items[1].style, YamlNode::Style::kBlock);
  EXPECT_TRUE(r->Find("e")->Find("f")->IsNull());
  EXPECT_EQ(r->Find("zz"), nullptr);
}

TEST(ParseYaml, EmptyAndCommentOnlyInputsAreNull) {
  for (std::string_view text : {"", "# only\n# comments\n", "\n\n", "---\n"}) {
    Result<YamlNode> r = ParseYaml(text);
    ASSERT_TRUE(r.has_value()) << text;
    EXPECT_TRUE(r->IsNull()) << text;
  }
}

TEST(ParseYaml, ReadsOnlyTheFirstDocument) {
  Result<YamlNode> r = ParseYaml("a: 1\n---\nb: [\n");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->members.size(), 1u);
}

TEST(ParseYaml, AliasesExpandToCopies) {
  Result<YamlNode> r = ParseYaml("base: &b {x: 1}\nother: *b\n");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->Find("other")->Find("x")->value, "1");
}

struct ErrorCase {
  std::string text;
  std::string error;
};

TEST(ParseYaml, ErrorTexts) {
  const ErrorCase cases[] = {
      {"a: b: c\n", "yaml: mapping values are not allowed in this context"},
      {"x: 1\na: b: c\n", "yaml: line 2: mapping values are not allowed in this context"},
      // Parser errors count lines from the context mark, as the Go library does.
      {"a: 1\nb: [1, 2\n", "yaml: line 1: did not find expected ',' or ']'"},
      {"a: 1\nb: 2\nc: \"open\n", "yaml: line 3: found unexpected end of stream"},
      {"a: 1\nb: 2\na: 3\n", "yaml: unmarshal errors:\n  line 3: mapping key \"a\" already defined at line 1"},
      {"m:\n  k: 1\n  'k': 2\n", "yaml: unmarshal errors:\n  line 3: mapping key \"k\" already defined at line 2"},
      {"a: *nope\n", "yaml: unknown anchor 'nope' referenced"},
  };
  for (const ErrorCase& c : cases) {
    Result<YamlNode> r = ParseYaml(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().message, c.error) << c.text;
  }
}

TEST(ParseYaml, BillionLaughsFailsFast) {
  std::string text = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (char i = '1'; i <= '9'; ++i) {
    const char prev[] = {'*', 'a', static_cast<char>(i - 1), '\0'};
    const char name[] = {'a', i, '\0'};
    text.append(name).append(": &").append(name).append(" [").append(prev);
    for (int j = 0; j < 8; ++j) text.append(", ").append(prev);
    text.append("]\n");
  }
  Result<YamlNode> r = ParseYaml(text);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "yaml: document contains excessive aliasing");
}

TEST(ParseYaml, AliasedHugeScalarFailsFast) {
  std::string text = "a: &a " + std::string(1 << 20, 'x') + "\nb: [";
  for (int i = 0; i < 100; ++i) text += "*a, ";
  text += "*a]\n";
  Result<YamlNode> r = ParseYaml(text);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "yaml: document contains excessive aliasing");
}

TEST(ParseYaml, DeepNestingFailsFast) {
  for (std::string text : {std::string(100000, '['), std::string(100000, '{'), [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += std::string(i, ' ') + "k:\n";
         return s;
       }()}) {
    Result<YamlNode> r = ParseYaml(text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "yaml: exceeded max depth of 256");
  }
}

TEST(ParseYaml, LimitsAreConfigurable) {
  YamlLimits limits;
  limits.max_input = 10;
  Result<YamlNode> r = ParseYaml("a: 12345678901\n", limits);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "yaml: input of 15 bytes exceeds the limit of 10 bytes");
  limits = YamlLimits{};
  limits.max_nodes = 5;
  EXPECT_FALSE(ParseYaml("[1, 2, 3, 4, 5]", limits).has_value());
  EXPECT_TRUE(ParseYaml("[1, 2, 3, 4]", limits).has_value());
}

TEST(PlainScalarTag, Table) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "!!null"},          {"~", "!!null"},         {"NULL", "!!null"},        {"True", "!!bool"},
      {"yes", "!!str"},        {"12", "!!int"},         {"-0x1F", "!!int"},        {"0o7", "!!int"},
      {"0b1", "!!int"},        {"1_0", "!!int"},        {"1.5", "!!float"},        {"1e3", "!!float"},
      {"-.inf", "!!float"},    {".NaN", "!!float"},     {"2024-1-2", "!!timestamp"}, {"abc", "!!str"},
      {"1.2.3", "!!str"},      {"+", "!!str"},          {"-", "!!str"},            {".", "!!str"},
  };
  for (const auto& [text, tag] : cases) EXPECT_EQ(PlainScalarTag(text), tag) << text;
  EXPECT_TRUE(IsYamlBase60("1:20"));
  EXPECT_TRUE(IsYamlBase60("-1:2:59.5"));
  EXPECT_FALSE(IsYamlBase60("1:60"));
  EXPECT_FALSE(IsYamlBase60("a:20"));
}

TEST(ScalarText, NullBinaryAndLiteral) {
  YamlNode n;
  n.kind = YamlNode::Kind::kScalar;
  n.value = "null";
  EXPECT_EQ(*ScalarText(n), "");
  n.style = YamlNode::Style::kQuoted;
  EXPECT_EQ(*ScalarText(n), "null");
  n.tag = "!!binary";
  n.value = "aGk=\n";
  EXPECT_EQ(*ScalarText(n), "hi");
  n.value = "a$==";
  EXPECT_FALSE(ScalarText(n).has_value());
}

TEST(UnmarshalError, NamesTagValueAndTarget) {
  YamlNode n;
  n.kind = YamlNode::Kind::kScalar;
  n.value = "abcdefghijklmn";
  n.line = 3;
  EXPECT_EQ(UnmarshalError(n, "[]string"), "line 3: cannot unmarshal !!str `abcdefg...` into []string");
  n.kind = YamlNode::Kind::kMapping;
  n.value.clear();
  EXPECT_EQ(UnmarshalError(n, "string"), "line 3: cannot unmarshal !!map into string");
  EXPECT_EQ(UnmarshalErrors({"line 1: x", "line 2: y"}).message, "yaml: unmarshal errors:\n  line 1: x\n  line 2: y");
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

TEST(ParseYaml, NestedAnchorsAreChargedWhenKept) {
  // Each level keeps a copy of everything below it for later aliases.
  std::string text;
  for (int i = 0; i < 200; ++i) text += "&a" + std::to_string(i) + " [";
  text += "[";
  for (int i = 0; i < 20000; ++i) text += "x, ";
  text += "x]";
  for (int i = 0; i < 200; ++i) text += "]";
  Result<YamlNode> r = ParseYaml(text);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "yaml: document contains excessive aliasing");
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

TEST(ParseYaml, WideMappingsAndDuplicatesFarApart) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text.append("k").append(std::to_string(i)).append(": v\n");
  Result<YamlNode> r = ParseYaml(text);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->members.size(), 50000u);
  text += "k7: again\n";
  r = ParseYaml(text);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "yaml: unmarshal errors:\n  line 50001: mapping key \"k7\" already defined at line 8");
}

}  // namespace
}  // namespace quarn
