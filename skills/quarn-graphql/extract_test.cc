#include "extract.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarn::graphql {
namespace {

// A schema that fails to build is recorded as a test failure with its error message, and an empty
// Schema is returned so that the caller can go on without dereferencing a failed Result.
Schema Build(std::string_view sdl) {
  Result<Schema> s = BuildSchema(sdl, "t.graphql");
  EXPECT_TRUE(s) << s.error().message;
  return s ? std::move(*s) : Schema{};
}

// Every record in one text, so whole bodies and links are compared at once.
std::string Dump(const std::vector<Concept>& concepts) {
  std::string out;
  for (const Concept& c : concepts) {
    out += "== " + c.rel + " | " + c.typ + " | " + c.title + " | links:";
    // Each link brings its own leading space, so a record without links shows a bare "links:".
    for (const std::string& l : c.links) out += " " + l;
    // Nothing is added after the body, so the line feed before the next "==" has to come from the
    // body itself.
    out += "\n" + c.body;
  }
  return out;
}

// The schema mixes the cases that decide a link. Only types with a record of their own are linked,
// so DateTime (a scalar), ID and the root type Query give none, while User links to itself through
// self. An implements clause adds no link either: User implements Node, yet links only to Post and
// User.
TEST(ExtractConcepts, WholeSchema) {
  const Schema s = Build(R"(
    type Query {
      userProfile(id: ID!, filter: Filter): UserProfile
      users(first: Int = 10): [User!]!
      root: Query
      when: DateTime
    }
    type Mutation { addPost(input: PostInput!): Post }
    type Subscription { posted: [[Post!]]! }
    scalar DateTime
    "A person."
    type User implements Node {
      id: ID!
      posts(first: Int): [Post!]!
      name: String
      born: DateTime
      self: User
    }
    interface Node { id: ID! }
    type Post implements Node { id: ID! author: User! }
    type UserProfile { user: User }
    input Filter { status: Status = ACTIVE, tags: [String!] }
    input PostInput { title: String! }
    enum Status { ACTIVE INACTIVE }
    union SearchResult = User | Post
  )");
  // Links are sorted while bodies keep source order: SearchResult lists User before Post but links
  // Post first. Required follows the outermost "!" alone, so [Post!]! is "yes" and [String!] is
  // "no".
  EXPECT_EQ(Dump(extractConcepts(s)),
            "== types/Filter | GraphQL Type | Filter | links: types/Status\n"
            "# Columns\n\n| Name | Type | Required |\n| --- | --- | --- |\n"
            "| status | Status | no |\n| tags | [String!] | no |\n"
            "== types/Node | GraphQL Type | Node | links:\n"
            "# Columns\n\n| Name | Type | Required |\n| --- | --- | --- |\n"
            "| id | ID! | yes |\n"
            "== types/Post | GraphQL Type | Post | links: types/User\n"
            "# Columns\n\n| Name | Type | Required |\n| --- | --- | --- |\n"
            "| id | ID! | yes |\n| author | User! | yes |\n"
            "== types/PostInput | GraphQL Type | PostInput | links:\n"
            "# Columns\n\n| Name | Type | Required |\n| --- | --- | --- |\n"
            "| title | String! | yes |\n"
            "== types/SearchResult | GraphQL Type | SearchResult | links: types/Post types/User\n"
            "# Members\n\n- User\n- Post\n"
            "== types/Status | GraphQL Type | Status | links:\n"
            "# Values\n\n- ACTIVE\n- INACTIVE\n"
            "== types/User | GraphQL Type | User | links: types/Post types/User\n"
            "# Columns\n\n| Name | Type | Required |\n| --- | --- | --- |\n"
            "| id | ID! | yes |\n| posts | [Post!]! | yes |\n| name | String | no |\n"
            "| born | DateTime | no |\n| self | User | no |\n"
            "== types/UserProfile | GraphQL Type | UserProfile | links: types/User\n"
            "# Columns\n\n| Name | Type | Required |\n| --- | --- | --- |\n"
            "| user | User | no |\n"
            "== queries/root | GraphQL Query | root | links:\n"
            "# root\n\nReturns `Query`.\n"
            "== queries/userprofile | GraphQL Query | userProfile | links: types/Filter types/UserProfile\n"
            "# userProfile\n\nReturns `UserProfile`.\n\n## Arguments\n\n"
            "| Name | Type | Required |\n| --- | --- | --- |\n"
            "| id | ID! | yes |\n| filter | Filter | no |\n"
            "== queries/users | GraphQL Query | users | links: types/User\n"
            "# users\n\nReturns `[User!]!`.\n\n## Arguments\n\n"
            "| Name | Type | Required |\n| --- | --- | --- |\n"
            "| first | Int | no |\n"
            "== queries/when | GraphQL Query | when | links:\n"
            "# when\n\nReturns `DateTime`.\n"
            "== mutations/addpost | GraphQL Mutation | addPost | links: types/Post types/PostInput\n"
            "# addPost\n\nReturns `Post`.\n\n## Arguments\n\n"
            "| Name | Type | Required |\n| --- | --- | --- |\n"
            "| input | PostInput! | yes |\n"
            "== subscriptions/posted | GraphQL Subscription | posted | links: types/Post\n"
            "# posted\n\nReturns `[[Post!]]!`.\n");
}

TEST(ExtractConcepts, OnlyQueryRootWithNamedRoots) {
  // Roots named by a schema definition are not types; fields that differ
  // only in case or separators share a rel; introspection fields are left out.
  const Schema s = Build(
      "schema { query: Root }\n"
      "type Root { user_by_id: Int, userById: Int, UserByID: Int, a: Int }\n"
      "type Query { x: Int }\n");
  // Fields sort by the bytes of their original names, not by rel: "U" comes before "a", and the
  // "B" of userById before the "_" of user_by_id. Lower-casing gives UserByID and userById the
  // same rel, whereas the underscore becomes "-", so user_by_id has a rel of its own. Query is an
  // ordinary type here because the schema block names Root as the query root.
  EXPECT_EQ(Dump(extractConcepts(s)),
            "== types/Query | GraphQL Type | Query | links:\n"
            "# Columns\n\n| Name | Type | Required |\n| --- | --- | --- |\n| x | Int | no |\n"
            "== queries/userbyid | GraphQL Query | UserByID | links:\n# UserByID\n\nReturns `Int`.\n"
            "== queries/a | GraphQL Query | a | links:\n# a\n\nReturns `Int`.\n"
            "== queries/userbyid | GraphQL Query | userById | links:\n# userById\n\nReturns `Int`.\n"
            "== queries/user-by-id | GraphQL Query | user_by_id | links:\n# user_by_id\n\nReturns `Int`.\n");
}

TEST(ExtractConcepts, LongNamesAreShortenedInRelsAndLinks) {
  // A 300-byte type name and a 260-byte field name: their files would
  // exceed 255 bytes, so the rel keeps a prefix and 12 digits of the
  // name's SHA-256, and every link to the type uses the same rel.
  const std::string type(300, 'T');
  const std::string field(260, 'q');
  const Schema s = Build("type Query { " + field + ": " + type + " }\ntype " + type +
                         " { self: " + type + " }\n");
  // 239 kept bytes, the "-" and 12 digits make 252, and the 3 bytes of ".md" bring the file name
  // to exactly 255. The folder is not counted.
  const std::string type_rel = "types/" + std::string(239, 'T') + "-001f6eb6c3d1";
  const std::vector<Concept> got = extractConcepts(s);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].rel, type_rel);
  // The title keeps the full name; only the rel is shortened.
  EXPECT_EQ(got[0].title, type);
  EXPECT_EQ(got[0].links, std::vector<std::string>{type_rel});
  EXPECT_EQ(got[1].rel, "queries/" + std::string(239, 'q') + "-145f9608a544");
  EXPECT_EQ(got[1].title, field);
  EXPECT_EQ(got[1].links, std::vector<std::string>{type_rel});
}

TEST(OperationConcepts, NoRootGivesNothing) {
  EXPECT_TRUE(operationConcepts(nullptr, "GraphQL Mutation", "mutations", {}).empty());
}

TEST(Helpers, Table) {
  EXPECT_EQ(slugify("userById"), "userbyid");
  EXPECT_EQ(slugify("user_by_id"), "user-by-id");
  EXPECT_EQ(slugify("  __Weird__Name9  "), "weird-name9");
  EXPECT_EQ(slugify("___"), "");
  EXPECT_EQ(sanitizeLine("  a\nb \n"), "a b");
  EXPECT_EQ(refName("types/User"), "User");
  EXPECT_EQ(refName("User"), "User");
  EXPECT_EQ(refName("a/b/"), "");
  TypeRef t{"Post", "![![", {}};
  EXPECT_EQ(underlying(t), "Post");
  EXPECT_EQ(TypeText(t), "[[Post]!]!");
  EXPECT_EQ(KindWord("GraphQL Subscription"), "subscription");
  EXPECT_EQ(placeholderFor(Concept{"types/User", "GraphQL Type", "User", "", {}}), "GraphQL type User");
  EXPECT_EQ(placeholderFor(Concept{"queries/users", "GraphQL Query", "users", "", {}}), "GraphQL query users");
}

}  // namespace
}  // namespace quarn::graphql
