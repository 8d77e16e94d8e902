/*
 * Checks the YAML emitter from two sides: the exact bytes EmitYaml writes, and whether ParseYaml
 * gets the same texts back from them. A table of single values drives a parameterized test that
 * pins the quoting style chosen for a text, and hand-built trees pin indentation, block headers
 * and key forms. The last test sends pseudo-random texts through emitter and parser and, having no
 * expected layout, relies on what comes back.
 */
#include "quarn/yaml_emitter.h"

#include <gtest/gtest.h>

#include "quarn/text.h"
#include "quarn/yaml.h"

namespace quarn {
namespace {

struct ScalarCase {
  // Can hold arbitrary bytes, including NUL and sequences that are not UTF-8. A row with an
  // embedded NUL has to give the length itself, since a string literal alone would be cut at the
  // NUL.
  std::string text;
  std::string emitted;  // the whole line(s) for "k: <text>"
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ScalarCase.
void PrintTo(const ScalarCase& c, std::ostream* os) { *os << Quote(c.text); }

class ScalarForm : public testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarForm, EmitsExactTextAndReadsBack) {
  const ScalarCase& c = GetParam();
  YamlValue top = YamlValue::Mapping();
  top.Add("k", YamlValue::Text(c.text));
  std::string out = EmitYaml(top);
  EXPECT_EQ(out, c.emitted);
  Result<YamlNode> back = ParseYaml(out);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  // The pointer leads into the tree owned by back, so back has to stay alive and unchanged while v
  // is used.
  const YamlNode* v = back->Find("k");
  ASSERT_NE(v, nullptr);
  // Goes through ScalarText instead of comparing v->value because a !!binary node holds base64,
  // such as "//4=" for the bytes FF FE, and must be decoded first.
  Result<std::string> text = ScalarText(*v);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, c.text);
  // Equal text is not enough for an unquoted value: the tree keeps literal text, so a bare 42
  // would compare equal and still be an integer to a reader. A plain result must therefore also
  // resolve to a string.
  if (v->style == YamlNode::Style::kPlain) {
    EXPECT_EQ(PlainScalarTag(v->value), "!!str");
  }
}

// Rows are grouped by the style they end in. A block header is worked out from the text: " a\nb"
// starts with a space, so the indentation is stated as 4 (next step 4 minus key column 0), and it
// lacks a final line break, so "-" follows, giving "|4-". Sixty FF bytes become 80 base64
// characters, which exceed the 70 per line and so form a block of 70 and 10. The BOM row splits
// its literal because the "b" of "bom" would otherwise be read as part of the hex escape.
const ScalarCase kScalars[] = {
    // Plain texts.
    {"hello", "k: hello\n"},
    {"hello world", "k: hello world\n"},
    {"a:b", "k: a:b\n"},
    {"a#b", "k: a#b\n"},
    {"-a", "k: -a\n"},
    {"?a", "k: ?a\n"},
    {":a", "k: :a\n"},
    {"human:alice", "k: human:alice\n"},
    {"1.2.3", "k: 1.2.3\n"},
    {"12abc", "k: 12abc\n"},
    {"2024-13-01", "k: 2024-13-01\n"},
    {"2023-02-29", "k: 2023-02-29\n"},
    {"_", "k: _\n"},
    {"_foo", "k: _foo\n"},
    {"yess", "k: yess\n"},
    {"nULL", "k: nULL\n"},
    {"TRue", "k: TRue\n"},
    {".5x", "k: .5x\n"},
    {"0x", "k: 0x\n"},
    {"1:60", "k: 1:60\n"},
    {"Grüße, 世界", "k: Grüße, 世界\n"},
    {"a'b\"c", "k: a'b\"c\n"},
    {"x" + std::string(300, 'y'), "k: x" + std::string(300, 'y') + "\n"},
    // Texts a reader would take for another type.
    {"", "k: \"\"\n"},
    {"~", "k: \"~\"\n"},
    {"null", "k: \"null\"\n"},
    {"Null", "k: \"Null\"\n"},
    {"NULL", "k: \"NULL\"\n"},
    {"true", "k: \"true\"\n"},
    {"True", "k: \"True\"\n"},
    {"FALSE", "k: \"FALSE\"\n"},
    {"y", "k: \"y\"\n"},
    {"Y", "k: \"Y\"\n"},
    {"yes", "k: \"yes\"\n"},
    {"No", "k: \"No\"\n"},
    {"on", "k: \"on\"\n"},
    {"OFF", "k: \"OFF\"\n"},
    {"42", "k: \"42\"\n"},
    {"-7", "k: \"-7\"\n"},
    {"+1", "k: \"+1\"\n"},
    {"0", "k: \"0\"\n"},
    {"007", "k: \"007\"\n"},
    {"09", "k: \"09\"\n"},
    {"1_000", "k: \"1_000\"\n"},
    {"0x1F", "k: \"0x1F\"\n"},
    {"0o17", "k: \"0o17\"\n"},
    {"0b101", "k: \"0b101\"\n"},
    {"99999999999999999999", "k: \"99999999999999999999\"\n"},
    {"0.1", "k: \"0.1\"\n"},
    {"1.", "k: \"1.\"\n"},
    {".5", "k: \".5\"\n"},
    {"1e3", "k: \"1e3\"\n"},
    {"-2.5E-3", "k: \"-2.5E-3\"\n"},
    {".inf", "k: \".inf\"\n"},
    {"-.Inf", "k: \"-.Inf\"\n"},
    {".NaN", "k: \".NaN\"\n"},
    {"1:20", "k: \"1:20\"\n"},
    {"<<", "k: \"<<\"\n"},
    {"190:20:30.15", "k: \"190:20:30.15\"\n"},
    {"2024-05-01", "k: \"2024-05-01\"\n"},
    {"2024-5-1", "k: \"2024-5-1\"\n"},
    {"2024-05-01T10:00:00Z", "k: \"2024-05-01T10:00:00Z\"\n"},
    {"2024-05-01T10:00:00.123+02:00", "k: \"2024-05-01T10:00:00.123+02:00\"\n"},
    {"2024-05-01t10:00:00Z", "k: \"2024-05-01t10:00:00Z\"\n"},
    {"2024-05-01 10:00:00", "k: \"2024-05-01 10:00:00\"\n"},
    // Texts a plain scalar cannot hold.
    {" lead", "k: ' lead'\n"},
    {"trail ", "k: 'trail '\n"},
    {" ", "k: ' '\n"},
    {"#hash", "k: '#hash'\n"},
    {",c", "k: ',c'\n"},
    {"[x]", "k: '[x]'\n"},
    {"]x", "k: ']x'\n"},
    {"{x}", "k: '{x}'\n"},
    {"}x", "k: '}x'\n"},
    {"&a", "k: '&a'\n"},
    {"*a", "k: '*a'\n"},
    {"!tag", "k: '!tag'\n"},
    {"|x", "k: '|x'\n"},
    {">x", "k: '>x'\n"},
    {"'q'", "k: '''q'''\n"},
    {"\"q\"", "k: '\"q\"'\n"},
    {"%x", "k: '%x'\n"},
    {"@x", "k: '@x'\n"},
    {"`x", "k: '`x'\n"},
    {"---", "k: '---'\n"},
    {"---x", "k: '---x'\n"},
    {"...x", "k: '...x'\n"},
    {"-", "k: '-'\n"},
    {"- item", "k: '- item'\n"},
    {"?", "k: '?'\n"},
    {"? q", "k: '? q'\n"},
    {":", "k: ':'\n"},
    {": v", "k: ': v'\n"},
    {"key: value", "k: 'key: value'\n"},
    {"a #b", "k: 'a #b'\n"},
    {"ends:", "k: 'ends:'\n"},
    {"it's: x", "k: 'it''s: x'\n"},
    // A line that ends in "---" would read as the end of a concept header.
    {"Orders ---", "k: 'Orders ---'\n"},
    {"a------", "k: 'a------'\n"},
    {"x---", "k: 'x---'\n"},
    {"it's ---", "k: 'it''s ---'\n"},
    {"a--", "k: a--\n"},
    {"a---b", "k: a---b\n"},
    // Double quotes with escapes.
    {"a\tb", "k: \"a\\tb\"\n"},
    {"a\rb", "k: \"a\\rb\"\n"},
    {"a\r\nb\r\n", "k: \"a\\r\\nb\\r\\n\"\n"},
    {std::string("nul\0x", 5), "k: \"nul\\0x\"\n"},
    {"bell\x07", "k: \"bell\\a\"\n"},
    {"esc\x1b", "k: \"esc\\e\"\n"},
    {"del\x7f", "k: \"del\\x7F\"\n"},
    {"\xef\xbb\xbf" "bom", "k: \"\\uFEFFbom\"\n"},
    {"nel\xc2\x85", "k: \"nel\\N\"\n"},
    {"say \"hi\"\t\\", "k: \"say \\\"hi\\\"\\t\\\\\"\n"},
    {"a \nb", "k: \"a \\nb\"\n"},
    {"a\nb ", "k: \"a\\nb \"\n"},
    {"a\nb\n ", "k: \"a\\nb\\n \"\n"},
    {"a\n---\nb", "k: \"a\\n---\\nb\"\n"},
    {"first ---\nsecond\n", "k: \"first ---\\nsecond\\n\"\n"},
    {"a\nlast---", "k: \"a\\nlast---\"\n"},
    {"a\nb---\n\n", "k: \"a\\nb---\\n\\n\"\n"},
    {"a\n--- b\n", "k: |\n    a\n    --- b\n"},
    // Literal blocks.
    {"a\nb", "k: |-\n    a\n    b\n"},
    {"a\nb\n", "k: |\n    a\n    b\n"},
    {"a\nb\n\n", "k: |+\n    a\n    b\n\n"},
    {"a\n\nb", "k: |-\n    a\n\n    b\n"},
    {"a\n b", "k: |-\n    a\n     b\n"},
    {"a\tx\nb", "k: |-\n    a\tx\n    b\n"},
    {" a\nb", "k: |4-\n     a\n    b\n"},
    {"\na", "k: |4-\n\n    a\n"},
    {"\n", "k: |4+\n\n"},
    {"\n\n", "k: |4+\n\n\n"},
    {"a\n\tb", "k: |-\n    a\n    \tb\n"},
    {"\ta\nb", "k: |4-\n    \ta\n    b\n"},
    {"- a\n- b\n", "k: |\n    - a\n    - b\n"},
    {"line: one\n# two\n", "k: |\n    line: one\n    # two\n"},
    // Not UTF-8.
    {"\xff\xfe", "k: !!binary //4=\n"},
    {std::string(60, '\xff'),
     "k: !!binary |\n    " + std::string(70, '/') + "\n    " + std::string(10, '/') + "\n"},
};

// Makes one test per row, numbered by position, so a row inserted in the middle shifts the numbers
// of those after it.
INSTANTIATE_TEST_SUITE_P(Table, ScalarForm, testing::ValuesIn(kScalars));

TEST(YamlEmitter, NestedLayout) {
  YamlValue top = YamlValue::Mapping();
  // Add and Append return references into the parent's vector, which may move its elements when it
  // grows. Each child here is therefore finished before the next sibling is added to the same
  // parent; using tags after top.Add("rec", ...) would risk a dangling reference.
  YamlValue& tags = top.Add("tags", YamlValue::Sequence());
  tags.Append(YamlValue::Text("csv"));
  tags.Append(YamlValue::Text("two\nlines"));
  YamlValue& rec = top.Add("rec", YamlValue::Mapping());
  rec.Add("by", YamlValue::Text("bot"));
  YamlValue& inner = rec.Add("inner", YamlValue::Sequence());
  inner.Append(YamlValue::Text("r1"));
  YamlValue& list = top.Add("list", YamlValue::Sequence());
  YamlValue& item = list.Append(YamlValue::Mapping());
  item.Add("name", YamlValue::Text("a"));
  item.Add("text", YamlValue::Text("x\ny\n"));
  item.Add("n", YamlValue::Int(-12));  // "n" alone reads as a boolean
  item.Add("ok", YamlValue::Bool(true));
  YamlValue& sub = item.Add("sub", YamlValue::Sequence());
  sub.Append(YamlValue::Text("s"));
  list.Append(YamlValue::Mapping());
  top.Add("empty", YamlValue::Mapping());
  top.Add("none", YamlValue::Sequence());
  // Members of a list item line up two columns after the "-", while blocks and nested lists go to
  // the next multiple of four. With the "-" at column 4, "text" sits at column 6 and its lines at
  // (6 / 4 + 1) * 4 = 8, as do the items under "sub".
  EXPECT_EQ(EmitYaml(top),
            "tags:\n"
            "    - csv\n"
            "    - |-\n"
            "        two\n"
            "        lines\n"
            "rec:\n"
            "    by: bot\n"
            "    inner:\n"
            "        - r1\n"
            "list:\n"
            "    - name: a\n"
            "      text: |\n"
            "        x\n"
            "        y\n"
            "      \"n\": -12\n"
            "      ok: true\n"
            "      sub:\n"
            "        - s\n"
            "    - {}\n"
            "empty: {}\n"
            "none: []\n");
}

// The digit in a block header is the distance from the key or "-" to the text, not the absolute
// column. Under "rec" the key is at column 4 and the text at 8, giving 4; inside the list item the
// key is at column 6 and the text still at 8, giving 2.
TEST(YamlEmitter, IndentationIndicatorIsRelativeToTheKey) {
  YamlValue top = YamlValue::Mapping();
  YamlValue& rec = top.Add("rec", YamlValue::Mapping());
  rec.Add("t", YamlValue::Text(" x\ny"));
  YamlValue& list = top.Add("list", YamlValue::Sequence());
  list.Append(YamlValue::Text("\nz"));
  list.Append(YamlValue::Mapping()).Add("t", YamlValue::Text(" x\ny\n"));
  YamlValue seq = YamlValue::Sequence();
  seq.Append(YamlValue::Mapping()).Add("t", YamlValue::Text(" x"  "\n"));
  std::string out = EmitYaml(top);
  EXPECT_EQ(out,
            "rec:\n"
            "    t: |4-\n"
            "         x\n"
            "        y\n"
            "list:\n"
            "    - |4-\n"
            "\n"
            "        z\n"
            "    - t: |2\n"
            "         x\n"
            "        y\n");
  Result<YamlNode> back = ParseYaml(out);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(back->Find("rec")->Find("t")->value, " x\ny");
  EXPECT_EQ(back->Find("list")->items[0].value, "\nz");
  EXPECT_EQ(back->Find("list")->items[1].Find("t")->value, " x\ny\n");
  std::string top_seq = EmitYaml(seq);
  // The "-" is at column 0, the key at 2 and the block at 4, hence the 2. The fifth space before
  // "x" belongs to the text itself.
  EXPECT_EQ(top_seq, "- t: |2\n     x\n");
  back = ParseYaml(top_seq);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(back->items[0].Find("t")->value, " x\n");
}

TEST(YamlEmitter, OtherTopLevelValues) {
  YamlValue seq = YamlValue::Sequence();
  YamlValue& inner = seq.Append(YamlValue::Sequence());
  inner.Append(YamlValue::Text("a"));
  inner.Append(YamlValue::Int(2));
  seq.Append(YamlValue::Text("b\nc"));
  std::string out = EmitYaml(seq);
  // A list directly inside a list item starts on the same line, and its later items are indented
  // by two columns to line up with the first.
  EXPECT_EQ(out, "- - a\n  - 2\n- |-\n    b\n    c\n");
  Result<YamlNode> back = ParseYaml(out);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  ASSERT_EQ(back->items.size(), 2u);
  // The tree keeps the literal text of a scalar, so the integer comes back as the string "2".
  EXPECT_EQ(back->items[0].items[1].value, "2");
  EXPECT_EQ(back->items[1].value, "b\nc");
  EXPECT_EQ(EmitYaml(YamlValue::Sequence()), "[]\n");
  EXPECT_EQ(EmitYaml(YamlValue::Text(" x\n")), "|4\n     x\n");
  EXPECT_EQ(EmitYaml(YamlValue::Bool(false)), "false\n");
}

TEST(YamlEmitter, EmptyTopLevelAndQuotedKeys) {
  EXPECT_EQ(EmitYaml(YamlValue::Mapping()), "{}\n");
  YamlValue top = YamlValue::Mapping();
  top.Add("2024", YamlValue::Text("yes"));
  top.Add("a: b", YamlValue::Text("v"));
  top.Add("", YamlValue::Text("empty key"));
  // A line break in a key forces the explicit "? " form, as do a length above 128 bytes and base64
  // that needs more than one line. The single FF byte below encodes to "/w==", which fits on one
  // line and stays an implicit key.
  top.Add("multi\nline", YamlValue::Text("v"));
  std::string long_key(200, 'k');
  top.Add(long_key, YamlValue::Text("v"));
  top.Add("\xff", YamlValue::Text("bin"));
  top.Add(std::string(60, '\xff'), YamlValue::Text("long bin"));
  std::string out = EmitYaml(top);
  EXPECT_EQ(out, "\"2024\": \"yes\"\n'a: b': v\n\"\": empty key\n? |-\n    multi\n    line\n: v\n? " + long_key +
                     "\n: v\n!!binary /w==: bin\n? !!binary |\n    " + std::string(70, '/') + "\n    " + std::string(10, '/') + "\n: long bin\n");
  Result<YamlNode> back = ParseYaml(out);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  ASSERT_EQ(back->members.size(), 7u);
  // Binary keys are compared after decoding; the value field of such a key holds only its base64
  // form.
  EXPECT_EQ(*ScalarText(back->members[5].first), "\xff");
  EXPECT_EQ(*ScalarText(back->members[6].first), std::string(60, '\xff'));
  EXPECT_EQ(back->members[3].first.value, "multi\nline");
  EXPECT_EQ(back->members[4].first.value, long_key);
}

// Keys and items end their lines too: an item or an explicit key that ends
// in "---" is quoted, an implicit key is followed by its colon and stays plain.
TEST(YamlEmitter, NoLineEndsInThreeHyphens) {
  YamlValue top = YamlValue::Mapping();
  top.Add("a---", YamlValue::Text("v---"));
  YamlValue& list = top.Add("l---", YamlValue::Sequence());
  list.Append(YamlValue::Text("i---"));
  // The last line of this text ends in the hyphens, which rules out a literal block. Double quotes
  // turn the line break into an escape and close the line with a quote.
  list.Append(YamlValue::Mapping()).Add("f---", YamlValue::Text("x\ny---"));
  // At 203 bytes the key takes the explicit form and so ends its own line, which is why it is
  // quoted while the short "a---" stays plain.
  std::string long_key = std::string(200, 'k') + "---";
  top.Add(long_key, YamlValue::Text("v"));
  std::string out = EmitYaml(top);
  EXPECT_EQ(out, "a---: 'v---'\nl---:\n    - 'i---'\n    - f---: \"x\\ny---\"\n? '" + long_key + "'\n: v\n");
  Result<YamlNode> back = ParseYaml(out);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  ASSERT_EQ(back->members.size(), 3u);
  EXPECT_EQ(back->members[0].first.value, "a---");
  EXPECT_EQ(back->members[0].second.value, "v---");
  EXPECT_EQ(back->members[1].second.items[0].value, "i---");
  EXPECT_EQ(back->members[1].second.items[1].Find("f---")->value, "x\ny---");
  EXPECT_EQ(back->members[2].first.value, long_key);
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// Texts built from the characters that steer quoting all read back as
// written, as keys and as values, at every nesting level.
TEST(YamlEmitter, GeneratedTextsRoundTrip) {
  static constexpr std::string_view kPieces[] = {
      " ", "\n", "\t", "\r", "-", "?", ":", "#", "'", "\"", "\\", "[", "{", ",", "&", "*", "!", "|", ">", "%",
      "@", "`", "~", "0", "1", ".", "e", "x", "y", "n", "true", "null", "---", "...", "é", "\xe2\x80\xa8", "_"};
  // The fixed seed gives the same texts on every run, so a failure can be repeated. Changing the
  // piece list or the order of draws changes the texts that follow.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Takes the upper bits because the low bits of such a generator repeat after very few steps,
    // which the small remainders taken below would expose.
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Zero to five pieces, so the empty text is covered too.
    int len = static_cast<int>(next() % 6);
    for (int i = 0; i < len; ++i) text += kPieces[next() % std::size(kPieces)];
    YamlValue top = YamlValue::Mapping();
    // The pieces cannot spell "list", so the generated key never collides with the one added next;
    // a duplicate key would make ParseYaml fail.
    top.Add(text, YamlValue::Text(text));
    YamlValue& list = top.Add("list", YamlValue::Sequence());
    list.Append(YamlValue::Text(text));
    // Puts the text at a third position, behind a key at column 6, where a stated indentation is 2
    // instead of 4.
    list.Append(YamlValue::Mapping()).Add("f", YamlValue::Text(text));
    std::string out = EmitYaml(top);
    // The emitted document ends with a line break, so this search covers its last line as well.
    EXPECT_EQ(out.find("---\n"), std::string::npos) << out;
    Result<YamlNode> back = ParseYaml(out);
    ASSERT_TRUE(back.has_value()) << Quote(text) << "\n" << out << back.error().message;
    ASSERT_EQ(back->members.size(), 2u) << out;
    // These comparisons cover the text only; that a plain scalar still resolves to a string is
    // checked in ScalarForm.
    EXPECT_EQ(*ScalarText(back->members[0].first), text) << out;
    EXPECT_EQ(*ScalarText(back->members[0].second), text) << out;
    const YamlNode& items = back->members[1].second;
    ASSERT_EQ(items.items.size(), 2u) << out;
    EXPECT_EQ(*ScalarText(items.items[0]), text) << out;
    EXPECT_EQ(*ScalarText(*items.items[1].Find("f")), text) << out;
  }
}

}  // namespace
}  // namespace quarn
