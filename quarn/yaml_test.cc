/*
 * These tests pin down how YAML text becomes a YamlNode tree, which error texts come back, and
 * which limits stop hostile or oversized input. ParseYaml is checked first on hand-written trees,
 * errors and limits, along with the helpers that resolve tags, scalar texts and unmarshal
 * messages. The later tests run ParseSimpleYaml against ParseYaml on the same text and compare the
 * two trees field by field. Refusal by the fast reader is an acceptable answer there, while a tree
 * that differs from ParseYaml's is a failure.
 */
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
  // ASSERT rather than EXPECT, because the lines below dereference the result and must not run on
  // an error.
  ASSERT_TRUE(r.has_value()) << r.error().message;
  ASSERT_EQ(r->kind, YamlNode::Kind::kMapping);
  ASSERT_EQ(r->members.size(), 5u);
  const YamlNode* a = r->Find("a");
  ASSERT_NE(a, nullptr);
  // The literal text survives parsing: 0.10 keeps its trailing zero although its tag resolves to a
  // float.
  EXPECT_EQ(a->value, "0.10");
  EXPECT_EQ(a->style, YamlNode::Style::kPlain);
  EXPECT_EQ(ResolvedTag(*a), "!!float");
  EXPECT_EQ(a->line, 2);
  EXPECT_EQ(a->column, 4);
  EXPECT_EQ(r->Find("b")->style, YamlNode::Style::kQuoted);
  // Quoting alone settles the tag as a string, while c carries the tag written in the text, which
  // keeps its 42 from being read as an integer.
  EXPECT_EQ(ResolvedTag(*r->Find("b")), "!!str");
  EXPECT_EQ(r->Find("c")->tag, "!!str");
  const YamlNode* d = r->Find("d");
  ASSERT_EQ(d->kind, YamlNode::Kind::kSequence);
  ASSERT_EQ(d->items.size(), 2u);
  // A literal block keeps its final line break but loses its indentation.
  EXPECT_EQ(d->items[1].value, "block\n");
  EXPECT_EQ(d->items[1].style, YamlNode::Style::kBlock);
  EXPECT_TRUE(r->Find("e")->Find("f")->IsNull());
  // A missing key gives a null pointer, not an error, so callers must check before dereferencing.
  EXPECT_EQ(r->Find("zz"), nullptr);
}

TEST(ParseYaml, EmptyAndCommentOnlyInputsAreNull) {
  // An explicit document start with nothing after it counts as null too, just like input without
  // any document.
  for (std::string_view text : {"", "# only\n# comments\n", "\n\n", "---\n"}) {
    Result<YamlNode> r = ParseYaml(text);
    ASSERT_TRUE(r.has_value()) << text;
    EXPECT_TRUE(r->IsNull()) << text;
  }
}

// The second document holds an unclosed bracket, so the parse can succeed only if reading stops
// before that error is reached.
TEST(ParseYaml, ReadsOnlyTheFirstDocument) {
  Result<YamlNode> r = ParseYaml("a: 1\n---\nb: [\n");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->members.size(), 1u);
}

TEST(ParseYaml, AliasesExpandToCopies) {
  Result<YamlNode> r = ParseYaml("base: &b {x: 1}\nother: *b\n");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  // The alias has become a real mapping by now: Find works on it directly, with no alias node left
  // to resolve.
  EXPECT_EQ(r->Find("other")->Find("x")->value, "1");
}

struct ErrorCase {
  std::string text;
  std::string error;
};

TEST(ParseYaml, ErrorTexts) {
  // A problem on the first line is reported without a line number, as the first two cases show.
  // The duplicate-key errors name both places, counted from 1, and compare keys by value, so 'k'
  // in quotes collides with a plain k.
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

// Ten short lines describe an enormous tree: each level lists the one before it nine times, so a9
// alone would expand to 9^10, about 3.5 billion, scalars. The parser has to give up while
// expanding, not after.
TEST(ParseYaml, BillionLaughsFailsFast) {
  std::string text = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (char i = '1'; i <= '9'; ++i) {
    // Both arrays end in a zero byte because append reads them as C strings. For i = '1' they hold
    // "*a0" and "a1"; the loop stops at '9' since the name has room for one digit.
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

// Here the node count stays small, but 101 aliases of a 1 MiB scalar would copy about 101 MiB of
// text. A limit that counted nodes alone would miss this.
TEST(ParseYaml, AliasedHugeScalarFailsFast) {
  std::string text = "a: &a " + std::string(1 << 20, 'x') + "\nb: [";
  for (int i = 0; i < 100; ++i) text += "*a, ";
  text += "*a]\n";
  Result<YamlNode> r = ParseYaml(text);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "yaml: document contains excessive aliasing");
}

TEST(ParseYaml, DeepNestingFailsFast) {
  // Flow sequences, flow mappings and indented block mappings each have to hit the depth limit.
  // The brackets are never closed, so the depth error must also come before any complaint about
  // the missing ends. The block text indents by one more space per level and grows to about 12.5
  // MB.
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
  // The input is 3 + 11 + 1 = 15 bytes, counting the line break, which is the size the message
  // must quote.
  limits.max_input = 10;
  Result<YamlNode> r = ParseYaml("a: 12345678901\n", limits);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "yaml: input of 15 bytes exceeds the limit of 10 bytes");
  // Going back to the defaults lifts the 10-byte limit; otherwise both inputs below would be
  // refused for their length and the node limit would go untested.
  limits = YamlLimits{};
  limits.max_nodes = 5;
  // The sequence counts as a node itself: five items make 6 nodes and fail, four make exactly 5
  // and pass, so the limit is inclusive.
  EXPECT_FALSE(ParseYaml("[1, 2, 3, 4, 5]", limits).has_value());
  EXPECT_TRUE(ParseYaml("[1, 2, 3, 4]", limits).has_value());
}

TEST(PlainScalarTag, Table) {
  // Near misses matter as much as matches here: "yes" stays a string, a lone sign or dot is no
  // number, and a date may have one-digit months and days.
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
  // Parts after the first colon stay below 60, so 1:60 is not base 60 while 1:20 is.
  EXPECT_FALSE(IsYamlBase60("1:60"));
  EXPECT_FALSE(IsYamlBase60("a:20"));
}

TEST(ScalarText, NullBinaryAndLiteral) {
  YamlNode n;
  n.kind = YamlNode::Kind::kScalar;
  n.value = "null";
  // A plain null reads as empty text; the same word in quotes, checked next, is kept as it stands.
  EXPECT_EQ(*ScalarText(n), "");
  n.style = YamlNode::Style::kQuoted;
  EXPECT_EQ(*ScalarText(n), "null");
  n.tag = "!!binary";
  n.value = "aGk=\n";
  // Binary scalars are base64-decoded, and the line break left by a block scalar does not spoil
  // the decoding. A character outside the alphabet, such as $, makes the call fail.
  EXPECT_EQ(*ScalarText(n), "hi");
  n.value = "a$==";
  EXPECT_FALSE(ScalarText(n).has_value());
}

TEST(UnmarshalError, NamesTagValueAndTarget) {
  YamlNode n;
  n.kind = YamlNode::Kind::kScalar;
  n.value = "abcdefghijklmn";
  n.line = 3;
  // The excerpt is cut to the first seven characters plus dots. The node has no tag of its own, so
  // the !!str in the message is resolved from the plain text.
  EXPECT_EQ(UnmarshalError(n, "[]string"), "line 3: cannot unmarshal !!str `abcdefg...` into []string");
  n.kind = YamlNode::Kind::kMapping;
  n.value.clear();
  // Collections have no scalar text to quote, so the message goes straight from the tag to the
  // target.
  EXPECT_EQ(UnmarshalError(n, "string"), "line 3: cannot unmarshal !!map into string");
  EXPECT_EQ(UnmarshalErrors({"line 1: x", "line 2: y"}).message, "yaml: unmarshal errors:\n  line 1: x\n  line 2: y");
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// No alias is used at all; keeping the anchored copies is what costs. The 200 anchors each cover
// the same 20001 scalars, about 4 million copied nodes, while the 201 levels stay under the depth
// limit of 256 so that the aliasing error is the one that shows.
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

namespace quarn {
namespace {

// Compares two trees field by field, naming the first difference.
std::string TreeDifference(const YamlNode& a, const YamlNode& b, const std::string& at = "root") {
  if (a.kind != b.kind) return at + ": kind";
  if (a.tag != b.tag) return at + ": tag";
  if (a.value != b.value) return at + ": value " + a.value + " / " + b.value;
  if (a.style != b.style) return at + ": style";
  if (a.line != b.line || a.column != b.column) {
    return at + ": position " + std::to_string(a.line) + ":" + std::to_string(a.column) + " / " +
           std::to_string(b.line) + ":" + std::to_string(b.column);
  }
  // Sizes are compared before the loop, since it indexes both trees by the length of the first.
  if (a.items.size() != b.items.size()) return at + ": item count";
  for (size_t i = 0; i < a.items.size(); ++i) {
    if (std::string d = TreeDifference(a.items[i], b.items[i], at + "[" + std::to_string(i) + "]"); !d.empty()) return d;
  }
  if (a.members.size() != b.members.size()) return at + ": member count";
  for (size_t i = 0; i < a.members.size(); ++i) {
    const std::string where = at + "." + a.members[i].first.value;
    // Keys are full nodes with their own style and position, so they are compared the same way as
    // values. The path grows on the way down, giving names such as root.tags[1].
    if (std::string d = TreeDifference(a.members[i].first, b.members[i].first, where + " (key)"); !d.empty()) return d;
    if (std::string d = TreeDifference(a.members[i].second, b.members[i].second, where); !d.empty()) return d;
  }
  return "";
}

// Whatever the fast reader accepts must read exactly as through libyaml.
void ExpectLikeLibyaml(const std::string& text) {
  std::optional<YamlNode> simple = ParseSimpleYaml(text);
  // A refusal passes silently, so callers that expect the text to be accepted must check that
  // themselves.
  if (!simple) return;
  Result<YamlNode> full = ParseYaml(text);
  ASSERT_TRUE(full.has_value()) << "fast reader accepted what libyaml refuses:\n" << text;
  EXPECT_EQ(TreeDifference(*simple, *full), "") << text;
}

TEST(ParseSimpleYaml, ProducerHeadersReadAsLibyamlReadsThem) {
  const char* accepted[] = {
      "",
      "type: CSV File\ntitle: orders\n",
      "type: table\ntitle: Concept 7\ndescription: Records of kind 7 with their history and owners.\n"
      "tags:\n    - bench\n    - group7\ntimestamp: \"2026-01-01T00:00:00Z\"\n",
      "generated:\n    by: quarn-csv\n    at: \"2024-05-01T10:00:00+02:00\"\ncontent_hash: 0af3\n",
      "quarn_version: \"0.1\"\n",
      "description: 'single # quoted: text'\nstatus: \"a # b: c\"\n",
      "a: 0.10\nb: 42\nc: true\nd: ~\ne: null\nf: 2024-01-01\ng: yes\n",
      "a:\nb: x\n",
      "a:\n",
      "tags:\n  - x\n  - \"y z\"\n  - 'w'\nnext: v\n",
      "url: http://example.com/a?b=c#frag\npath: ./a/b.md\nmath: (a+b)/2 = c; d^2\n",
      "x: a:b\ny: a,b [c] {d}\nz: +1\nw: <<\nv: $HOME\nu: ~x\n",
      "k: it's a \"plain\" value\n",
  };
  for (const char* text : accepted) {
    EXPECT_TRUE(ParseSimpleYaml(text).has_value()) << text;
    ExpectLikeLibyaml(text);
  }
}

// Many of these are valid YAML, so refusal means only that the full parser must decide. Duplicate
// keys belong here too, because ParseYaml is the one that reports their lines.
TEST(ParseSimpleYaml, LeavesEverythingElseToLibyaml) {
  const char* refused[] = {
      "# comment\na: b\n",          "a: b # comment\n",         "a: b  \n",
      "a: b\n  continued\n",        "a: b\n\nc: d\n",           "a: b\r\n",
      "a:\tb\n",                    "a: caf\xc3\xa9\n",         "a: b",
      "a: b\na: c\n",               "g:\n    k: 1\n    k: 2\n", "a: &x b\n",
      "a: *x\n",                    "a: !!str b\n",             "a: [b, c]\n",
      "a: {b: c}\n",                "a: |\n    text\n",         "a: >\n    text\n",
      "a: b: c\n",                  "a: b:\n",                  "a:  b\n",
      "---\na: b\n",                "a: b\n...\n",              "- a\n- b\n",
      "a:\n- b\n",                  "a:\n    - b\n      - c\n",  "a:\n    - b\n    c: d\n",
      "a:\n    b:\n        c: d\n", "a:\n    - b: c\n",         "a:\n    -\n",
      "a: \"b\\\"c\"\n",            "a: 'b''c'\n",              "a: \"b\" x\n",
      "a: -1\n",                    "a: @b\n",                  "a: `b`\n",
      "a: %b\n",                    "a: ?b\n",                  "\"a\": b\n",
      "a b: c\n",                   "a:b\n",                    "  a: b\n",
      "a: \"unclosed\n",            "a:\n   \n",
  };
  for (const char* text : refused) EXPECT_FALSE(ParseSimpleYaml(text).has_value()) << text;
}

// Headers built from many pieces, tricky ones among them: the fast reader
// may refuse any of them, but what it accepts must match libyaml.
TEST(ParseSimpleYaml, GeneratedHeadersMatchLibyaml) {
  // 34 values paired with each other across 6 shapes give 6936 texts, many of them broken on
  // purpose by a stray quote or bracket.
  const char* values[] = {"plain", "two words", "\"dq\"", "'sq'", "\"\"", "''", "a:b", "x #y",
                          "x# y", "0x1F", "1_000", ".inf", "~", "null", "2024-01-01 10:00:00",
                          "a,b", "[x", "x]", "{x", "'", "\"", "a'b", "a\"b", "=", "<<", "/",
                          "...", "x...", "(x)", "$", "+", "a\\b", "\"a\\b\"", "'a\\b'"};
  const char* shapes[] = {"k: %s\n", "k:\n    - %s\n", "k:\n  - %s\n  - %s\n", "k:\n    s: %s\n",
                          "k:\n    - %s\nj: %s\n", "k: %s\nk2:\n    s: %s\n    t: %s\n"};
  int accepted = 0;
  for (const char* shape : shapes) {
    for (const char* a : values) {
      for (const char* b : values) {
        std::string text;
        int n = 0;
        for (const char* p = shape; *p; ++p) {
          if (p[0] == '%' && p[1] == 's') {
            // Slots alternate between the two values, so the shape with three slots receives a, b
            // and a again.
            text += (n++ % 2 == 0) ? a : b;
            ++p;
          } else {
            text += *p;
          }
        }
        accepted += ParseSimpleYaml(text).has_value() ? 1 : 0;
        ExpectLikeLibyaml(text);
      }
    }
  }
  // Without this floor the test would also pass if the fast reader refused everything.
  EXPECT_GT(accepted, 1000);  // the common shapes do take the fast path
}

}  // namespace
}  // namespace quarn
