/*
 * Checks pointer parsing, resolution and token escaping through tables of inputs with their
 * expected tokens or exact error texts. The error texts are compared in full, so rewording a
 * message in the implementation means changing these tables too.
 */
#include "json_pointer.h"

#include <gtest/gtest.h>

namespace quarn::openapi {
namespace {

using nlohmann::json;

// The first two rows hold the edge between no token, which names the whole document, and one empty
// token, which names a member with an empty key.
TEST(ParsePointerTest, DecodesEscapes) {
  struct Case {
    std::string fragment;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"/", {""}},
      {"/components/schemas/Pet", {"components", "schemas", "Pet"}},
      {"/paths/~1pets~1{id}/get", {"paths", "/pets/{id}", "get"}},
      {"/a~0b/~01", {"a~b", "~1"}},
      {"/Foo%20Bar", {"Foo Bar"}},
      {"/%7E1x/%25", {"/x", "%"}},  // percent escapes first, then "~1"
      {"/a//b", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    auto tokens = ParsePointer(c.fragment);
    // ASSERT leaves the test at once, so the dereference below never touches a failed Result.
    ASSERT_TRUE(tokens) << c.fragment << ": " << tokens.error().message;
    EXPECT_EQ(*tokens, c.tokens) << c.fragment;
  }
}

// The rows cover a missing leading slash, an unknown and a cut-off "~" escape, and a cut-off and a
// non-hex percent escape.
TEST(ParsePointerTest, RefusesMalformedFragments) {
  struct Case {
    std::string fragment, error;
  } cases[] = {
      {"Pet", "fragment \"Pet\" is not a JSON pointer"},
      {"/a~2", "invalid escape \"~\" in pointer \"/a~2\""},
      {"/a~", "invalid escape \"~\" in pointer \"/a~\""},
      {"/a%2", "invalid percent escape in \"/a%2\""},
      {"/a%zz", "invalid percent escape in \"/a%zz\""},
  };
  for (const Case& c : cases) {
    auto tokens = ParsePointer(c.fragment);
    ASSERT_FALSE(tokens) << c.fragment;
    EXPECT_EQ(tokens.error().message, c.error);
  }
}

TEST(ResolvePointerTest, WalksObjectsAndArrays) {
  const json doc = json::parse(R"({"a": {"b/c": [10, {"d": true}]}, "": 5})");
  // Tokens are passed unescaped here: "b/c" is one key, and "1" is an index because its parent is
  // an array.
  auto node = ResolvePointer(doc, {"a", "b/c", "1", "d"});
  ASSERT_TRUE(node);
  EXPECT_EQ(**node, json(true));
  node = ResolvePointer(doc, {""});
  ASSERT_TRUE(node);
  EXPECT_EQ(**node, json(5));
  node = ResolvePointer(doc, {});
  ASSERT_TRUE(node);
  // Compares addresses: no tokens must give the root itself, not an equal copy.
  EXPECT_EQ(*node, &doc);
}

// "2" is one past the end of the two-element array, "01" has a leading zero, and "-" is not a
// digit.
TEST(ResolvePointerTest, ReportsTheMissingToken) {
  const json doc = json::parse(R"({"a": [1, 2], "s": "x"})");
  struct Case {
    std::vector<std::string> tokens;
    std::string error;
  } cases[] = {
      {{"b"}, "no member \"b\""},
      {{"a", "2"}, "no array element \"2\""},
      {{"a", "01"}, "no array element \"01\""},
      {{"a", "-"}, "no array element \"-\""},
      {{"s", "x"}, "no member \"x\" in a string"},
  };
  for (const Case& c : cases) {
    auto node = ResolvePointer(doc, c.tokens);
    ASSERT_FALSE(node);
    EXPECT_EQ(node.error().message, c.error);
  }
}

TEST(EscapePointerTokenTest, EscapesTildeAndSlash) {
  EXPECT_EQ(EscapePointerToken("/pets/{id}~x"), "~1pets~1{id}~0x");
}

}  // namespace
}  // namespace quarn::openapi
