/*
 * Checks the conversion by comparing whole results or exact error texts, so a member that is
 * dropped, added or moved by accident fails a test. Valid documents go through ConvertSwagger2 and
 * are compared as dumped JSON. Two tests then pass the result on to LoadOpenApi3, which shows how
 * the work is split: the converter renames references without looking up their targets, and the
 * loader resolves them.
 */
#include "swagger_convert.h"

#include <gtest/gtest.h>

#include "spec_loader.h"

namespace quarn::openapi {
namespace {

using nlohmann::json;

// The last two cases show that a reference must begin with one of the three prefixes to be moved.
// A path reference keeps its "~1" escape, and "#/definitions/" after a file name is left as it is.
TEST(RewriteSwaggerRefTest, MovesDefinitionsParametersAndResponses) {
  EXPECT_EQ(RewriteSwaggerRef("#/definitions/Pet"), "#/components/schemas/Pet");
  EXPECT_EQ(RewriteSwaggerRef("#/parameters/limit"), "#/components/parameters/limit");
  EXPECT_EQ(RewriteSwaggerRef("#/responses/NotFound"), "#/components/responses/NotFound");
  EXPECT_EQ(RewriteSwaggerRef("#/paths/~1a"), "#/paths/~1a");
  EXPECT_EQ(RewriteSwaggerRef("other.json#/definitions/Pet"), "other.json#/definitions/Pet");
}

// One document covers the rules that affect each other. The operation's own "consumes" replaces
// the document's, so "put" offers its body as XML and plain text, while "post" has none and falls
// back to the document's "application/json". The shared body parameter "petBody" leaves the
// component parameters and turns up as the request body of "put", and parameters given beside the
// operations of a path are not carried over.
TEST(ConvertSwagger2Test, ConvertsWhatTheConceptsRead) {
  // "default" inside "properties" is the name of a property, so the reference under it is
  // rewritten. "example" beside "properties" holds plain data, so what looks like a reference
  // there must come through unchanged.
  const json swagger = json::parse(R"({
    "swagger": "2.0",
    "info": {"title": "Pets", "version": "1"},
    "consumes": ["application/json"],
    "definitions": {
      "Pet": {"type": "object", "properties": {
        "tags": {"type": "array", "items": {"$ref": "#/definitions/Tag"}},
        "default": {"$ref": "#/definitions/Tag"},
        "photo": {"type": "file"}},
        "example": {"$ref": "#/definitions/kept"}},
      "Tag": {"type": "string"}
    },
    "parameters": {
      "limit": {"name": "limit", "in": "query", "type": "integer", "format": "int32"},
      "petBody": {"name": "pet", "in": "body", "schema": {"$ref": "#/definitions/Pet"}}
    },
    "responses": {"NotFound": {"description": "gone", "schema": {"$ref": "#/definitions/Tag"}}},
    "paths": {
      "/pets/{id}": {
        "parameters": [{"name": "ignored", "in": "query", "type": "string"}],
        "put": {
          "operationId": "putPet",
          "summary": "Replace",
          "consumes": ["application/xml", "text/plain"],
          "produces": ["application/xml"],
          "parameters": [
            {"name": "id", "in": "path", "type": "string"},
            {"name": "ids", "in": "query", "type": "array", "items": {"type": "integer"}},
            {"$ref": "#/parameters/limit"},
            {"$ref": "#/parameters/petBody"}
          ],
          "responses": {
            "200": {"description": "ok", "schema": {"$ref": "#/definitions/Pet"}},
            "204": {"description": "none"},
            "404": {"$ref": "#/responses/NotFound"}
          }
        },
        "post": {
          "parameters": [
            {"name": "name", "in": "formData", "type": "string", "required": true},
            {"name": "file", "in": "formData", "type": "file"}
          ],
          "responses": {"201": {"description": "made", "schema": {"type": "array",
                                                                   "items": {"$ref": "#/definitions/Pet"}}}}
        }
      }
    }
  })");
  // The form fields of "post" become the properties of one object schema. Of the two, "name" alone
  // is marked required, so the list reads ["name"], and the type "file" becomes a string of format
  // "binary".
  auto converted = ConvertSwagger2(swagger);
  ASSERT_TRUE(converted) << converted.error().message;
  // Query parameters without a "required" member are expected with an explicit false, while "id"
  // gets true because it is in the path. Responses with a schema but no "produces" to go by are
  // offered as "application/json"; "204" has no schema and so gets no "content".
  const json expected = json::parse(R"({
    "openapi": "3.0.3",
    "info": {"title": "Pets", "version": "1"},
    "components": {
      "schemas": {
        "Pet": {"type": "object", "properties": {
          "tags": {"type": "array", "items": {"$ref": "#/components/schemas/Tag"}},
          "default": {"$ref": "#/components/schemas/Tag"},
          "photo": {"type": "string", "format": "binary"}},
          "example": {"$ref": "#/definitions/kept"}},
        "Tag": {"type": "string"}
      },
      "parameters": {
        "limit": {"name": "limit", "in": "query", "required": false,
                  "schema": {"type": "integer", "format": "int32"}}
      },
      "responses": {"NotFound": {"description": "gone", "content": {
        "application/json": {"schema": {"$ref": "#/components/schemas/Tag"}}}}}
    },
    "paths": {
      "/pets/{id}": {
        "put": {
          "operationId": "putPet",
          "summary": "Replace",
          "parameters": [
            {"name": "id", "in": "path", "required": true, "schema": {"type": "string"}},
            {"name": "ids", "in": "query", "required": false,
             "schema": {"type": "array", "items": {"type": "integer"}}},
            {"$ref": "#/components/parameters/limit"}
          ],
          "requestBody": {"content": {
            "application/xml": {"schema": {"$ref": "#/components/schemas/Pet"}},
            "text/plain": {"schema": {"$ref": "#/components/schemas/Pet"}}}},
          "responses": {
            "200": {"description": "ok", "content": {
              "application/xml": {"schema": {"$ref": "#/components/schemas/Pet"}}}},
            "204": {"description": "none"},
            "404": {"$ref": "#/components/responses/NotFound"}
          }
        },
        "post": {
          "requestBody": {"content": {"application/json": {"schema": {
            "type": "object", "required": ["name"], "properties": {
              "name": {"type": "string"}, "file": {"type": "string", "format": "binary"}}}}}},
          "responses": {"201": {"description": "made", "content": {"application/json": {
            "schema": {"type": "array", "items": {"$ref": "#/components/schemas/Pet"}}}}}}
        }
      }
    }
  })");
  // Objects of this JSON type keep their keys sorted, so the order of members in the literals
  // above is irrelevant, but the order of array elements counts. Comparing indented text makes a
  // failure show the lines that differ.
  EXPECT_EQ(converted->dump(2), expected.dump(2));
  // The converted document loads with every reference resolved.
  auto doc = LoadOpenApi3(*converted);
  // This also needs the loader to leave examples alone, since "#/definitions/kept" names nothing
  // in the converted document.
  ASSERT_TRUE(doc) << doc.error().message;
}

// Neither extension holds an object, so reading "x-internal" as a path or "x-note" as a response
// would meet a value of the wrong kind.
TEST(ConvertSwagger2Test, ExtensionsBesidePathsAndResponsesAreNoEntries) {
  auto converted = ConvertSwagger2(json::parse(R"({"swagger": "2.0", "paths": {
    "x-internal": true,
    "/a": {"get": {"responses": {"x-note": "text", "200": {"description": "ok"}}}}}})"));
  ASSERT_TRUE(converted) << converted.error().message;
  // The exact text also shows that "info" and "components" are left out when the source has
  // nothing for them, not written as empty objects.
  EXPECT_EQ(converted->dump(), R"({"openapi":"3.0.3","paths":{"/a":{"get":{"responses":{"200":{"description":"ok"}}}}}})");
}

// The location in each message is a JSON pointer into the Swagger document, not into the converted
// one. A "/" within a key is written "~1", so the path "/a" reads "~1a", and list elements go by
// index from 0. The number 1 is refused as a boolean, and a single string is not taken as a list
// of one.
TEST(ConvertSwagger2Test, RefusesMembersOfTheWrongKind) {
  struct Case {
    const char* doc;
    std::string error;
  } cases[] = {
      {R"({"swagger": "2.0", "definitions": []})",
       "parse swagger 2.0: #/definitions: must be an object, not array"},
      {R"({"swagger": "2.0", "paths": {"/a": {"get": {"parameters": [
          {"name": "a", "in": "query", "required": 1}]}}}})",
       "parse swagger 2.0: #/paths/~1a/get/parameters/0/required: must be a boolean, not number"},
      {R"({"swagger": "2.0", "paths": {"/a": {"get": {"produces": "application/json"}}}})",
       "parse swagger 2.0: #/paths/~1a/get/produces: must be a list of strings, not string"},
      {R"({"swagger": "2.0", "paths": {"/a": {"get": {"operationId": 7}}}})",
       "parse swagger 2.0: #/paths/~1a/get/operationId: must be a string, not number"},
  };
  for (const Case& c : cases) {
    auto converted = ConvertSwagger2(json::parse(c.doc));
    // Must stop the test here, because the next line reads the error, which a successful result
    // does not have.
    ASSERT_FALSE(converted) << c.doc;
    EXPECT_EQ(converted.error().message, c.error);
  }
}

// The converter accepts a reference to a definition that does not exist. The loader then reports
// it in terms of the converted document, so the message names "#/components/schemas/B" and not the
// "#/definitions/B" that the author of the document wrote.
TEST(ConvertSwagger2Test, UnknownDefinitionIsALoadError) {
  auto converted = ConvertSwagger2(json::parse(R"({"swagger": "2.0",
    "definitions": {"A": {"properties": {"b": {"$ref": "#/definitions/B"}}}}})"));
  ASSERT_TRUE(converted);
  auto doc = LoadOpenApi3(*converted);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().message,
            "#/components/schemas/A/properties/b: cannot resolve reference "
            "\"#/components/schemas/B\": no member \"B\"");
}

}  // namespace
}  // namespace quarn::openapi
