#include "extract.h"

#include <gtest/gtest.h>

#include "spec_loader.h"

namespace quarn::openapi {
namespace {

using nlohmann::json;

Document Load(const char* text) {
  auto doc = LoadOpenApi3(json::parse(text));
  EXPECT_TRUE(doc) << doc.error().message;
  return doc ? std::move(*doc) : Document{};
}

std::string Describe(const std::vector<Concept>& concepts) {
  std::string out;
  for (const Concept& c : concepts) {
    out += "== " + c.rel + " | " + c.typ + " | " + c.title + "\n" + c.body;
    for (const std::string& l : c.links) out += "-> " + l + "\n";
  }
  return out;
}

TEST(ExtractConceptsTest, SchemasThenEndpointsWithWholeBodies) {
  const Document doc = Load(R"({
    "components": {"schemas": {
      "Pet": {"type": "object", "required": ["id", "name"], "properties": {
        "id": {"type": "integer"},
        "name": {"type": ["string", "null"]},
        "tags": {"type": "array", "items": {"$ref": "#/components/schemas/Tag"}},
        "grid": {"type": "array", "items": {"type": "array", "items": {"type": "integer"}}},
        "list": {"type": "array"},
        "owner": {"$ref": "#/components/schemas/Owner"},
        "parent": {"$ref": "#/components/schemas/Pet"},
        "ext": {"$ref": "#/components/schemas/Owner/properties/nick"},
        "meta": {"properties": {"a": {"type": "string"}}},
        "a|b\nc": {"type": "string"}
      }},
      "Owner": {"properties": {"nick": {"type": "string"}}},
      "Tag": {"type": "string", "enum": ["a", "b"]},
      "Any": {}
    }},
    "paths": {
      "/pets/{petId}": {
        "parameters": [{"name": "shared", "in": "query"}],
        "get": {
          "summary": "Find a pet\nby id",
          "parameters": [
            {"name": "petId", "in": "path", "required": true, "schema": {"type": "string"}},
            {"name": "owner", "in": "query", "schema": {"$ref": "#/components/schemas/Owner"}},
            {"name": "ids", "in": "query", "schema": {"type": "array", "items": {"$ref": "#/components/schemas/Tag"}}},
            {"name": "raw", "in": "header", "content": {"text/plain": {}}}
          ],
          "responses": {
            "default": {"description": "x"},
            "404": {"description": "x", "content": {"application/json": {}}},
            "4XX": {"description": "x", "content": {"application/json": {"schema": {"type": "object"}}}},
            "201": {"description": "x", "content": {"application/json": {"schema": {"type": "array", "items": {"$ref": "#/components/schemas/Pet"}}}}},
            "200": {"description": "x", "content": {
              "application/xml": {},
              "application/json": {"schema": {"$ref": "#/components/schemas/Pet"}}}}
          }
        },
        "delete": {"operationId": "!!!", "responses": {}},
        "put": {"operationId": " Update Pet ", "summary": "",
                "requestBody": {"content": {"application/json": {"schema": {"$ref": "#/components/schemas/Owner"}},
                                            "text/plain": {"schema": {"$ref": "#/components/schemas/Owner/properties/nick"}}}}}
      },
      "/a/{b}": {"get": {"operationId": "list_pets"}},
      "/a/b": {"get": {"operationId": "list-pets"}}
    }
  })");
  EXPECT_EQ(Describe(extractConcepts(doc)), R"(== schemas/Any | Schema | Any
# Columns

| Name | Type | Required |
| --- | --- | --- |
== schemas/Owner | Schema | Owner
# Columns

| Name | Type | Required |
| --- | --- | --- |
| nick | string | no |
== schemas/Pet | Schema | Pet
# Columns

| Name | Type | Required |
| --- | --- | --- |
| a\|b c | string | no |
| ext | nick | no |
| grid | array<array<integer>> | no |
| id | integer | yes |
| list | array | no |
| meta | object | no |
| name | string\|null | yes |
| owner | Owner | no |
| parent | Pet | no |
| tags | array<Tag> | no |
-> schemas/Owner
-> schemas/Pet
-> schemas/Tag
-> schemas/nick
== schemas/Tag | Schema | Tag
# Columns

| Name | Type | Required |
| --- | --- | --- |
== endpoints/list-pets | API Endpoint | GET /a/b
# GET /a/b

== endpoints/list-pets | API Endpoint | GET /a/{b}
# GET /a/{b}

== endpoints/delete-pets-petid | API Endpoint | DELETE /pets/{petId}
# DELETE /pets/{petId}

## Responses

| Status | Schema |
| --- | --- |

== endpoints/get-pets-petid | API Endpoint | GET /pets/{petId}
# GET /pets/{petId}

Find a pet
by id

## Parameters

| Name | In | Type | Required |
| --- | --- | --- | --- |
| petId | path | string | yes |
| owner | query | Owner | no |
| ids | query | array<Tag> | no |
| raw | header |  | no |

## Responses

| Status | Schema |
| --- | --- |
| 200 | Pet |
| 201 |  |
| 404 |  |
| 4XX |  |
| default |  |

-> schemas/Owner
-> schemas/Pet
== endpoints/update-pet | API Endpoint | PUT /pets/{petId}
# PUT /pets/{petId}

-> schemas/Owner
)");
}

TEST(ExtractConceptsTest, EmptyDocumentGivesNothing) {
  EXPECT_TRUE(extractConcepts(Load("{}")).empty());
}

TEST(SchemaTypeStringTest, Cases) {
  Schema integer{{"integer"}, std::nullopt, {}, {}};
  Schema untyped;
  Schema nested{{"array"}, SchemaRef{"", &integer}, {}, {}};
  Schema outer{{"array"}, SchemaRef{"", &nested}, {}, {}};
  Schema of_ref{{"array"}, SchemaRef{"#/components/schemas/Pet", &untyped}, {}, {}};
  Schema multi{{"array", "null"}, SchemaRef{"", &integer}, {}, {}};
  Schema self{{"array"}, std::nullopt, {}, {}};
  self.items = SchemaRef{"", &self};  // only reachable through a nameless reference
  struct Case {
    std::optional<SchemaRef> ref;
    std::string text;
  } cases[] = {
      {std::nullopt, ""},
      {SchemaRef{"#/components/schemas/Pet", nullptr}, "Pet"},
      {SchemaRef{"#/components/schemas/", &integer}, "integer"},
      {SchemaRef{"", nullptr}, ""},
      {SchemaRef{"", &untyped}, "object"},
      {SchemaRef{"", &integer}, "integer"},
      {SchemaRef{"", &outer}, "array<array<integer>>"},
      {SchemaRef{"", &of_ref}, "array<Pet>"},
      {SchemaRef{"", &multi}, "array|null"},
      {SchemaRef{"", &self}, "array<array>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(schemaTypeString(c.ref ? &*c.ref : nullptr), c.text);
  }
}

TEST(PropRefNameTest, DirectOrThroughItems) {
  Schema items_ref{{"array"}, SchemaRef{"#/components/schemas/Tag", nullptr}, {}, {}};
  Schema plain{{"array"}, std::nullopt, {}, {}};
  const SchemaRef direct{"#/components/schemas/Pet", &items_ref};
  const SchemaRef via_items{"", &items_ref};
  const SchemaRef none{"", &plain};
  EXPECT_EQ(propRefName(nullptr), "");
  EXPECT_EQ(propRefName(&direct), "Pet");
  EXPECT_EQ(propRefName(&via_items), "Tag");
  EXPECT_EQ(propRefName(&none), "");
}

TEST(RefNameTest, LastSegment) {
  EXPECT_EQ(refName(""), "");
  EXPECT_EQ(refName("#/components/schemas/Pet"), "Pet");
  EXPECT_EQ(refName("Pet"), "Pet");
  EXPECT_EQ(refName("#/components/schemas/"), "");
  EXPECT_EQ(refName("#/components/schemas/a~1b"), "a~1b");
  EXPECT_EQ(refName("#/components/schemas/Foo%20Bar"), "Foo%20Bar");
}

TEST(SlugifyTest, Cases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"listPets", "listpets"},
      {"list_pets", "list-pets"},
      {"  Get--Pet by ID  ", "get-pet-by-id"},
      {"GET-/pets/{petId}", "get-pets-petid"},
      {"!!!", ""},
      {"", ""},
      {"café crème", "caf-cr-me"},
      {"\xE2\x84\xAA" "elvin", "kelvin"},  // the Kelvin sign lower-cases to k
      {"\xC4\xB0" "d", "id"},
      {"v2.1", "v2-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(slugify(c.in), c.out) << c.in;
}

TEST(SanitizeTest, Cases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a|b", "a\\|b"},
      {"line\nnext", "line next"},
      {"  padded \n", "padded"},
      {"keeps\rcarriage", "keeps\rcarriage"},
      {"\xC2\xA0nbsp\xC2\xA0", "nbsp"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quarn::openapi
