/*
 * Checks schema building by comparing exact texts: corpus files are judged against one recorded
 * list of verdicts, and inline SDL goes through ErrorOf, which turns a result into "valid" or its
 * error message. Because messages carry line and column, the expected positions follow from the
 * length of the text built before the fault. Two tests feed very large or malformed input to reach
 * the parser's limits and long lists; others inspect the finished model and the loader's handling
 * of paths.
 */
#include "type_system.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "load.h"
#include "parser.h"
#include "quarn/fileio.h"

namespace quarn::graphql {
namespace {

const std::string kCorpus = std::string(QUARN_SOURCE_DIR) + "/tests/graphql/corpus";

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(kCorpus)) {
    // The extension filter also keeps verdicts.txt, which lies in the same directory, out of the
    // list.
    if (e.path().extension() == ".graphql") files.push_back(e.path().filename().string());
  }
  // Directory iteration has no specified order; sorting fixes the order that the lines of
  // verdicts.txt must follow.
  std::sort(files.begin(), files.end());
  return files;
}

// Every corpus file, one per validation rule and syntax error plus valid
// schemas, with the whole verdict: "valid" or the exact error text.
TEST(BuildSchema, CorpusVerdicts) {
  std::string got;
  for (const std::string& name : CorpusFiles()) {
    // Errors are prefixed with the base name only, so the recorded verdicts do not depend on where
    // the source tree lies.
    const Result<Schema> s = loadSchema(kCorpus + "/" + name);
    got += name + "\t" + (s ? "valid" : s.error().message) + "\n";
  }
  const Result<std::string> want = ReadFile(kCorpus + "/verdicts.txt");
  ASSERT_TRUE(want) << want.error().message;
  // The whole text is compared at once, so adding, removing or renaming a corpus file needs the
  // matching change in verdicts.txt.
  EXPECT_EQ(got, *want);
}

std::string ErrorOf(std::string_view sdl) {
  const Result<Schema> s = BuildSchema(sdl, "t.graphql");
  return s ? "valid" : s.error().message;
}

std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(BuildSchema, HostileInputGivesOneClearError) {
  const size_t deep = 100000;
  // The first bracket is at column 17, so the 65th, the first beyond kMaxNesting, is at 17 + 64 =
  // 81.
  EXPECT_EQ(ErrorOf("type Query { a: " + Repeat("[", deep) + "Int" + Repeat("]", deep) + " }"),
            "t.graphql:1:81: list types are nested more than 64 levels deep");
  EXPECT_EQ(ErrorOf("type Query { a(x: Int = " + Repeat("[", deep) + "): Int }"),
            "t.graphql:1:89: values are nested more than 64 levels deep");
  // Each level takes three characters here: the first brace is at column 25 and the 65th at 25 +
  // 64 * 3 = 217.
  EXPECT_EQ(ErrorOf("type Query { a(x: Int = " + Repeat("{a:", deep) + "): Int }"),
            "t.graphql:1:217: values are nested more than 64 levels deep");
  std::string many = "type Query { a: Int }\n";
  for (size_t i = 0; i < kMaxDefinitions; ++i) many += "scalar S" + std::to_string(i) + "\n";
  EXPECT_EQ(ErrorOf(many), "t.graphql:100001:1: the schema holds more than 100000 definitions");
  // Each field takes seven characters from column 14 on, which puts field 1000001 at 14 + 7 *
  // 1000000 = 7000014. The limit stops parsing before the repeated name "a" could be reported.
  EXPECT_EQ(ErrorOf("type Query { " + Repeat("a: Int ", kMaxElements + 1) + "}"),
            "t.graphql:1:7000014: the schema holds more than 1000000 fields, arguments, values and other elements");
  // The error points at the opening quotes, not at the end of input 1000 lines later.
  EXPECT_EQ(ErrorOf("type Query { a: Int }\n\"\"\"" + Repeat("x\n", 1000)),
            "t.graphql:2:1: unterminated block string: the closing \"\"\" is missing");
  // 0xC0 can never begin a valid UTF-8 sequence; the column is that of the byte, just after the
  // opening quote at 41.
  EXPECT_EQ(ErrorOf("type Query { a: Int @deprecated(reason: \"\xC0\xAF\") }"),
            "t.graphql:1:42: invalid UTF-8 byte 0xC0 in string");
  // 0xE9 opens a three-byte sequence, but the "r" after it is no continuation byte.
  EXPECT_EQ(ErrorOf("type Qu\xE9ry { a: Int }"), "t.graphql:1:8: invalid UTF-8 byte 0xE9");
}

// Large schemas built to make pairwise checks explode still finish, with
// one error.
TEST(BuildSchema, HugeListsStayLinear) {
  const size_t n = 50000;
  std::string fields, args;
  for (size_t i = 0; i < n; ++i) fields.append("f").append(std::to_string(i)).append("(a: Int): Int ");
  // Each of the 50000 interface fields must be matched with a field of Query, and its argument
  // too. Both lists together hold 200000 elements, well below kMaxElements.
  EXPECT_EQ(ErrorOf("interface I { " + fields + "}\ntype Query implements I { " + fields + "}"), "valid");
  for (size_t i = 0; i < n; ++i) args.append("a").append(std::to_string(i)).append(": Int! ");
  // All 50000 arguments are missing from the use of @d, yet only the first is reported.
  EXPECT_EQ(ErrorOf("directive @d(" + args + ") on FIELD_DEFINITION\ntype Query { a: Int @d }"),
            "t.graphql:2:21: the directive \"@d\" requires the argument \"a0\" of type Int!");
  std::string locations;
  for (size_t i = 0; i < n; ++i) locations.append(i % 2 ? " | ENUM" : " | SCALAR");
  // Each location is repeated 25000 times, but the message names it once, in order of first
  // appearance.
  EXPECT_EQ(ErrorOf("directive @d on" + locations + "\ntype Query @d { a: Int }"),
            "t.graphql:2:12: the directive \"@d\" cannot be used at OBJECT; it is allowed only at SCALAR and ENUM");
  std::string chain = "type Query { a(x: I0): Int }\n";
  for (size_t i = 0; i < n; ++i) {
    chain.append("input I").append(std::to_string(i)).append(" { next: I");
    // The last input object points back to I0, closing a cycle of 50000 "next" fields. I0's own
    // "back" field is a shorter cycle, but the expected message follows "next", which is declared
    // first, and prints ten steps before cutting the path short.
    chain.append(std::to_string(i + 1 < n ? i + 1 : 0)).append("! back: I0! }\n");
  }
  EXPECT_EQ(ErrorOf(chain), "t.graphql:2:12: the input object \"I0\" refers to itself through a chain of non-null "
                            "fields (next.next.next.next.next.next.next.next.next.next... (50000 fields)), so no value of it "
                            "could ever be written");
}

TEST(BuildSchema, RejectsOperations) {
  EXPECT_EQ(ErrorOf("type Query { a: Int }\nquery { a }"),
            "t.graphql:2:1: operations and fragments cannot appear in a schema; only type-system definitions can");
  EXPECT_EQ(ErrorOf("{ a }"),
            "t.graphql:1:1: operations and fragments cannot appear in a schema; only type-system definitions can");
}

TEST(BuildSchema, SourceNameDefaultsToInput) {
  // An empty source name is replaced by "input" in the message, and the position is that of the
  // type's name.
  const Result<Schema> s = BuildSchema("type Query", "");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "input:1:6: the object type \"Query\" must define at least one field");
}

TEST(BuildSchema, ModelOfAValidSchema) {
  // The order is deliberately awkward: User is extended before it is defined, @key is used before
  // its definition, and String restates a standard scalar.
  const Result<Schema> s = BuildSchema(
      "extend type User { email: String }\n"
      "type User implements Node { id: ID! }\n"
      "interface Node { id: ID! }\n"
      "extend interface Node @key\ndirective @key on INTERFACE\n"
      "type Query { me: User }\n"
      "schema { query: Query }\n"
      "extend schema { mutation: Mutation }\n"
      "type Mutation { ping: Boolean }\n"
      "scalar String\n",
      "t.graphql");
  ASSERT_TRUE(s) << s.error().message;
  EXPECT_EQ(s->query_type, "Query");
  EXPECT_EQ(s->mutation_type, "Mutation");
  // No subscription type is declared, so the name stays empty.
  EXPECT_EQ(s->subscription_type, "");
  // The definition's own fields come first, then those of extensions.
  const TypeDef* user = s->Find("User");
  ASSERT_TRUE(user);
  ASSERT_EQ(user->fields.size(), 2u);
  EXPECT_EQ(user->fields[0].name, "id");
  EXPECT_EQ(user->fields[1].name, "email");
  EXPECT_FALSE(user->builtin);
  // Built-in definitions are marked, also a restated standard scalar.
  for (const char* name : {"String", "Int", "Float", "Boolean", "ID", "__Schema", "__Type", "__TypeKind",
                           "__Field", "__InputValue", "__EnumValue", "__Directive", "__DirectiveLocation"}) {
    ASSERT_TRUE(s->Find(name)) << name;
    EXPECT_TRUE(s->Find(name)->builtin) << name;
  }
  for (const char* name : {"skip", "include", "deprecated", "specifiedBy", "oneOf"}) {
    ASSERT_TRUE(s->directives.count(name)) << name;
    EXPECT_TRUE(s->directives.at(name).builtin) << name;
  }
  // The query root gains the introspection fields.
  const TypeDef* query = s->QueryRoot();
  ASSERT_TRUE(query);
  // One field from the source, "me", plus the two introspection fields, which are appended after
  // it.
  ASSERT_EQ(query->fields.size(), 3u);
  EXPECT_EQ(query->fields[1].name, "__schema");
  EXPECT_EQ(TypeText(query->fields[1].type), "__Schema!");
  EXPECT_EQ(query->fields[2].name, "__type");
  EXPECT_EQ(TypeText(query->fields[2].type), "__Type");
  ASSERT_EQ(query->fields[2].args.size(), 1u);
  EXPECT_EQ(TypeText(query->fields[2].args[0].type), "String!");
  // Only the query root gains introspection fields, so Mutation keeps just "ping".
  EXPECT_EQ(s->MutationRoot()->fields.size(), 1u);
}

TEST(BuildSchema, TypeText) {
  const Result<Schema> s = BuildSchema("type Query { a: [[Int!]]! b: String c: [ID] }", "t");
  ASSERT_TRUE(s) << s.error().message;
  // A reference into the schema, so s must stay alive while f is used.
  const auto& f = s->QueryRoot()->fields;
  EXPECT_EQ(TypeText(f[0].type), "[[Int!]]!");
  EXPECT_TRUE(f[0].type.NonNull());
  EXPECT_EQ(TypeText(f[1].type), "String");
  EXPECT_EQ(TypeText(f[2].type), "[ID]");
  EXPECT_FALSE(f[2].type.NonNull());
}

TEST(LoadSchema, ReadErrorAndBaseName) {
  const Result<Schema> missing = loadSchema("/nonexistent/dir/schema.graphql");
  ASSERT_FALSE(missing);
  // A read error keeps its full path and gets no line and column prefix, unlike parse errors.
  EXPECT_EQ(missing.error().message, "open /nonexistent/dir/schema.graphql: no such file or directory");
  EXPECT_EQ(SourceName("a/b/c.graphql"), "c.graphql");
  // A backslash separates directories on every platform, not just on Windows.
  EXPECT_EQ(SourceName("a\\b\\c.graphql"), "c.graphql");
  EXPECT_EQ(SourceName("c.graphql"), "c.graphql");
}

}  // namespace
}  // namespace quarn::graphql
