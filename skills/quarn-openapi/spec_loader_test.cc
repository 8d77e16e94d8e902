/*
 * Tests the spec loader from both ends: documents given as raw JSON text go straight to
 * LoadOpenApi3, while cases about file reading, JSON limits or Swagger 2.0 go through a temporary
 * file and loadSpec. Successful loads are checked through the model, often by comparing value
 * pointers, since two references to one place must yield the same object. Refusals are checked
 * against the full error message, so the wording and the JSON pointer in front of it are part of
 * what is fixed here. Changing a message in the loader means changing the matching table entry.
 */
#include "spec_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quarn::openapi {
namespace {

using nlohmann::json;

// "S" and the number; built by appending (g++ 12 misjudges "S" + to_string).
std::string Name(int i) {
  // S0, S1 and so on serve as both schema keys and reference targets in the long-chain tests, so
  // Name(i + 1) inside entry i links it to the next entry.
  std::string s = "S";
  s += std::to_string(i);
  return s;
}

// Skips the file, YAML and Swagger steps. json::parse throws on malformed text, so the documents
// passed here must be valid JSON even when the loader is expected to refuse them.
Result<Document> Load(const char* text) { return LoadOpenApi3(json::parse(text)); }

// A document that loads against expectation gives "loaded", which matches none of the expected
// messages, so the case fails with a readable difference instead of reading an error that is not
// there.
std::string LoadError(const char* text) {
  auto doc = Load(text);
  if (doc) return "loaded";
  return doc.error().message;
}

// A spec file in a fresh directory.
class SpecFile {
 public:
  // The process id keeps test processes running at the same time apart, and the counter keeps
  // files within one process apart, so two cases may both use a name such as "s.json".
  explicit SpecFile(std::string_view text, const std::string& name = "spec.yaml") {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           (std::string("spec_loader_test_") += std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / name).string();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the constructor returns. Binary mode keeps line ends as given.
    std::ofstream(path_, std::ios::binary) << text;
  }
  // Removes the directory with the file in it, so the object has to stay in scope until loadSpec
  // has returned.
  ~SpecFile() { std::filesystem::remove_all(dir_); }
  const std::string& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::string path_;
};

// Covers the two halves of a resolved reference: ref keeps the text as written and is empty for an
// object defined in place, while value points at the shared target. Alias therefore has the ref
// "#/components/schemas/Pet" and the same value pointer as Pet itself.
TEST(LoadOpenApi3Test, ResolvesReferencesToSharedObjects) {
  auto doc = Load(R"({
    "info": {"title": "Pets"},
    "components": {
      "schemas": {
        "Pet": {"type": "object", "required": ["id"],
                "properties": {"id": {"type": "integer"},
                               "owner": {"$ref": "#/components/schemas/Owner"}}},
        "Owner": {"properties": {"pets": {"type": "array",
                                          "items": {"$ref": "#/components/schemas/Pet"}}}},
        "Alias": {"$ref": "#/components/schemas/Pet"}
      },
      "parameters": {"Id": {"name": "id", "in": "path", "required": true,
                            "schema": {"type": "string"}}},
      "responses": {"Ok": {"description": "ok", "content": {
        "application/json": {"schema": {"$ref": "#/components/schemas/Pet"}}}}}
    },
    "paths": {"/pets/{id}": {"get": {
      "operationId": "getPet",
      "parameters": [{"$ref": "#/components/parameters/Id"}],
      "responses": {"200": {"$ref": "#/components/responses/Ok"}}}}}
  })");
  // ASSERT ends the test here on failure, which matters because the lines below dereference doc;
  // the EXPECT checks let the test go on.
  ASSERT_TRUE(doc) << doc.error().message;
  ASSERT_TRUE(doc->info);
  EXPECT_EQ(doc->info->title, "Pets");
  const Schema* pet = doc->schemas.at("Pet").value;
  const Schema* owner = doc->schemas.at("Owner").value;
  EXPECT_EQ(doc->schemas.at("Pet").ref, "");
  EXPECT_EQ(doc->schemas.at("Alias").ref, "#/components/schemas/Pet");
  EXPECT_EQ(doc->schemas.at("Alias").value, pet);
  EXPECT_EQ(pet->types, std::vector<std::string>{"object"});
  EXPECT_EQ(pet->required, std::vector<std::string>{"id"});
  EXPECT_EQ(pet->properties.at("owner").value, owner);
  ASSERT_TRUE(owner->properties.at("pets").value->items);
  // Pet leads to Owner through "owner", and Owner back to Pet through the items of "pets". Code
  // that walks the model has to expect such loops and keep track of what it has visited.
  EXPECT_EQ(owner->properties.at("pets").value->items->value, pet);  // a cycle

  // The document writes "get", but the model's operations are keyed by the upper-case method name.
  const Operation& op = doc->paths.at("/pets/{id}").operations.at("GET");
  EXPECT_EQ(op.operation_id, "getPet");
  ASSERT_EQ(op.parameters.size(), 1u);
  EXPECT_EQ(op.parameters[0].ref, "#/components/parameters/Id");
  EXPECT_EQ(op.parameters[0].value->name, "id");
  EXPECT_TRUE(op.parameters[0].value->required);
  ASSERT_TRUE(op.responses);
  const ResponseRef& ok = op.responses->at("200");
  EXPECT_EQ(ok.ref, "#/components/responses/Ok");
  EXPECT_EQ(ok.value->content.at("application/json").schema->value, pet);
  // The operation has no "requestBody", which shows as an unset member and not as an empty body.
  EXPECT_FALSE(op.request_body);
}

// In a JSON pointer "~1" stands for "/" and "~0" for "~", and in a URI fragment "%20" stands for a
// space, so "a~1b" has to find the key "a/b". The last reference shows that a schema may be taken
// from outside components, even from an extension member of an operation.
TEST(LoadOpenApi3Test, ReadsEscapedPointers) {
  auto doc = Load(R"({
    "components": {"schemas": {
      "a/b": {"type": "string"}, "c~d": {"type": "integer"}, "Foo Bar": {"type": "boolean"},
      "Use": {"properties": {
        "x": {"$ref": "#/components/schemas/a~1b"},
        "y": {"$ref": "#/components/schemas/c~0d"},
        "z": {"$ref": "#/components/schemas/Foo%20Bar"},
        "w": {"$ref": "#/paths/~1p/get/x-shape"}}}}},
    "paths": {"/p": {"get": {"x-shape": {"type": "number"}}}}
  })");
  ASSERT_TRUE(doc) << doc.error().message;
  const Schema& use = *doc->schemas.at("Use").value;
  EXPECT_EQ(use.properties.at("x").value, doc->schemas.at("a/b").value);
  EXPECT_EQ(use.properties.at("y").value, doc->schemas.at("c~d").value);
  EXPECT_EQ(use.properties.at("z").value, doc->schemas.at("Foo Bar").value);
  EXPECT_EQ(use.properties.at("w").value->types, std::vector<std::string>{"number"});
}

// A schema that contains a reference to itself is a legal recursive type, unlike one that is
// nothing but such a reference. The "#" under "kids" names the whole document, which is an object
// and so can be read as a schema.
TEST(LoadOpenApi3Test, SchemaReferringToItselfLoads) {
  auto doc = Load(R"({"components": {"schemas": {
    "Node": {"properties": {"next": {"$ref": "#/components/schemas/Node"},
                            "kids": {"type": "array", "items": {"$ref": "#"}}}}}}})");
  ASSERT_TRUE(doc) << doc.error().message;
  const Schema* node = doc->schemas.at("Node").value;
  EXPECT_EQ(node->properties.at("next").value, node);
}

// Each message starts with the pointer of the object holding the reference, with "/a" written as
// "~1a". A circle is printed from the first reference followed up to the first repeat: A refers to
// B and B to A, so A's error reads B, A, B. In the last case the document has no "components" at
// all, and the message names that first missing step, not the final "None".
TEST(LoadOpenApi3Test, RefusesBadReferences) {
  struct Case {
    const char* doc;
    std::string error;
  } cases[] = {
      {R"({"components": {"schemas": {"A": {"$ref": "#/components/schemas/Nope"}}}})",
       "#/components/schemas/A: cannot resolve reference \"#/components/schemas/Nope\": "
       "no member \"Nope\""},
      {R"({"components": {"schemas": {"A": {"$ref": "other.yaml#/Pet"}}}})",
       "#/components/schemas/A: reference \"other.yaml#/Pet\" points to another file; only "
       "references inside the document (beginning with \"#\") are allowed"},
      {R"({"components": {"schemas": {"A": {"$ref": "https://example.com/s.json"}}}})",
       "#/components/schemas/A: reference \"https://example.com/s.json\" points to another file; "
       "only references inside the document (beginning with \"#\") are allowed"},
      {R"({"components": {"schemas": {"A": {"$ref": "#/components/schemas/B"},
                                      "B": {"$ref": "#/components/schemas/A"}}}})",
       "#/components/schemas/A: reference chain never ends: \"#/components/schemas/B\" -> "
       "\"#/components/schemas/A\" -> \"#/components/schemas/B\""},
      {R"({"components": {"schemas": {"A": {"$ref": "#/components/schemas/A"}}}})",
       "#/components/schemas/A: reference chain never ends: \"#/components/schemas/A\" -> "
       "\"#/components/schemas/A\""},
      {R"({"components": {"schemas": {"A": {"$ref": "#Pet"}}}})",
       "#/components/schemas/A: cannot resolve reference \"#Pet\": fragment \"Pet\" is not a "
       "JSON pointer"},
      // A reference is checked wherever it stands, not only where concepts read.
      {R"({"components": {"headers": {"H": {"$ref": "#/components/headers/Gone"}}}})",
       "#/components/headers/H: cannot resolve reference \"#/components/headers/Gone\": "
       "no member \"Gone\""},
      {R"({"paths": {"/a": {"get": {"responses": {"200": {"content": {"application/json": {
          "examples": {"one": {"$ref": "#/components/examples/None"}}}}}}}}}})",
       "#/paths/~1a/get/responses/200/content/application~1json/examples/one: cannot resolve "
       "reference \"#/components/examples/None\": no member \"components\""},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.doc), c.error) << c.doc;
}

// Whether a key marks data depends on where it stands. Directly in a schema, "example", "default"
// and "x-note" hold plain values, so their "$ref" members are not followed. Under "properties" the
// same words are property names, and the reference in "example" must resolve to A.
TEST(LoadOpenApi3Test, ExampleValuesAndExtensionsAreData) {
  auto doc = Load(R"({"components": {"schemas": {"A": {
    "type": "object",
    "example": {"$ref": "not/a/reference"},
    "default": {"$ref": "neither"},
    "x-note": {"$ref": "nor this"},
    "properties": {"default": {"type": "string"}, "example": {"$ref": "#/components/schemas/A"}}}}}})");
  ASSERT_TRUE(doc) << doc.error().message;
  const Schema* a = doc->schemas.at("A").value;
  EXPECT_EQ(a->properties.at("example").value, a);
}

// Were "x-meta" read as a path, its reference to another file would fail the load, and "x-note" is
// a string where a response would be an object. Both maps must end up with one entry.
TEST(LoadOpenApi3Test, ExtensionsBesidePathsAndResponsesAreNoEntries) {
  auto doc = Load(R"({"paths": {"x-internal": true, "x-meta": {"$ref": "nowhere.yaml"},
    "/a": {"get": {"responses": {"200": {"description": "ok"}, "x-note": "text"}}}}})");
  ASSERT_TRUE(doc) << doc.error().message;
  ASSERT_EQ(doc->paths.size(), 1u);
  EXPECT_EQ(doc->paths.at("/a").operations.at("GET").responses->size(), 1u);
}

// S0 needs 100 references to reach the string schema S100, so the chain does end but passes the
// limit of 64. The message names S1 as the start because that is the first reference followed from
// S0.
TEST(LoadOpenApi3Test, LongReferenceChainIsRefused) {
  json doc;
  for (int i = 0; i < 100; ++i) {
    doc["components"]["schemas"][Name(i)] =
        json{{"$ref", "#/components/schemas/" + Name(i + 1)}};
  }
  doc["components"]["schemas"]["S100"] = json{{"type", "string"}};
  auto loaded = LoadOpenApi3(doc);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message,
            "#/components/schemas/S0: reference chain longer than 64 references, starting "
            "\"#/components/schemas/S1\"");
}

// Unlike the chain above, each link here passes through a property, so no single reference needs
// more than one step to reach a real schema and the limit of 64 does not apply.
TEST(LoadOpenApi3Test, LongSchemaChainsDoNotRecurse) {
  // Every schema refers to the next one: filled from a queue, not the stack.
  json doc;
  // Deep enough that one or more stack frames per schema would risk running out of stack. The
  // result holds n + 1 schemas, because S50000 closes the chain.
  const int n = 50000;
  for (int i = 0; i < n; ++i) {
    doc["components"]["schemas"][Name(i)] =
        json{{"properties", {{"next", {{"$ref", "#/components/schemas/" + Name(i + 1)}}}}}};
  }
  doc["components"]["schemas"][Name(n)] = json{{"type", "string"}};
  auto loaded = LoadOpenApi3(doc);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded->schemas.size(), static_cast<size_t>(n + 1));
}

// The pointer names the offending member down to its array index, as in "parameters/0/required",
// and the kinds are the JSON library's type names. The two whole-document cases carry no pointer,
// and null counts as empty, not as a wrong kind.
TEST(LoadOpenApi3Test, RefusesMembersOfTheWrongKind) {
  struct Case {
    const char* doc;
    std::string error;
  } cases[] = {
      {R"([1])", "the document must be a JSON object, not array"},
      {R"(null)", "the document is empty"},
      {R"({"info": {"title": 5}})", "#/info/title: must be a string, not number"},
      {R"({"paths": []})", "#/paths: must be an object, not array"},
      {R"({"paths": {"/a": {"get": {"operationId": ["x"]}}}})",
       "#/paths/~1a/get/operationId: must be a string, not array"},
      {R"({"paths": {"/a": {"get": {"parameters": {}}}}})",
       "#/paths/~1a/get/parameters: must be an array, not object"},
      {R"({"paths": {"/a": {"get": {"parameters": [{"name": "q", "required": "yes"}]}}}})",
       "#/paths/~1a/get/parameters/0/required: must be a boolean, not string"},
      {R"({"paths": {"/a": {"get": {"responses": []}}}})",
       "#/paths/~1a/get/responses: must be an object, not array"},
      {R"({"components": {"schemas": {"A": {"type": 3}}}})",
       "#/components/schemas/A/type: must be a string or a list of strings, not number"},
      {R"({"components": {"schemas": {"A": {"required": true}}}})",
       "#/components/schemas/A/required: must be a list of property names, not boolean"},
      {R"({"components": {"schemas": {"A": {"items": [{"type": "string"}]}}}})",
       "#/components/schemas/A/items: must be a schema object, not array"},
      {R"({"components": {"schemas": {"A": "string"}}})",
       "#/components/schemas/A: a schema must be an object, not string"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.doc), c.error) << c.doc;
}

// A type list may hold the string "null" or a bare JSON null, and both read as "null". The schema
// true sets no restriction, so its type list is empty. In the path item, "parameters" and
// "summary" are not operations, and the methods come out in alphabetical order, not in the order
// written.
TEST(LoadOpenApi3Test, ReadsTypeListsAndBooleanSchemas) {
  auto doc = Load(R"({"components": {"schemas": {"A": {"properties": {
    "n": {"type": ["string", "null"]}, "y": {"type": ["integer", null]}, "any": true}}}},
    "paths": {"/x": {"get": {}, "trace": {}, "connect": {}, "parameters": [], "summary": "s"}}})");
  ASSERT_TRUE(doc) << doc.error().message;
  const Schema& a = *doc->schemas.at("A").value;
  EXPECT_EQ(a.properties.at("n").value->types, (std::vector<std::string>{"string", "null"}));
  EXPECT_EQ(a.properties.at("y").value->types, (std::vector<std::string>{"integer", "null"}));
  EXPECT_TRUE(a.properties.at("any").value->types.empty());
  std::vector<std::string> methods;
  for (const auto& [m, op] : doc->paths.at("/x").operations) methods.push_back(m);
  EXPECT_EQ(methods, (std::vector<std::string>{"CONNECT", "GET", "TRACE"}));
  // A "get" given as an empty object is still an operation; its missing responses stay unset
  // instead of turning into an empty map.
  EXPECT_FALSE(doc->paths.at("/x").operations.at("GET").responses);
}

// The key may have any letter case, but the value must be a string: the number 2.0 does not count.
// An array that merely contains the word "swagger" is no match either.
TEST(IsSwagger2Test, WantsAStringBeginningWithTwo) {
  struct Case {
    const char* doc;
    bool swagger;
  } cases[] = {
      {R"({"swagger": "2.0"})", true},
      {R"({"Swagger": "2.0"})", true},
      {R"({"SWAGGER": "2"})", true},
      {R"({"swagger": 2.0})", false},
      {R"({"swagger": "3.0"})", false},
      {R"({"openapi": "3.0.0"})", false},
      {R"(["swagger"])", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSwagger2(json::parse(c.doc)), c.swagger) << c.doc;
}

// Only the first non-blank byte decides, and the text is not parsed at this step. "{not: json}"
// therefore passes through with its fault intact, to be refused by the JSON parser later.
TEST(ToJsonTest, PassesJsonThroughUnchanged) {
  const std::string text = " \n\t{\"openapi\": \"3.0.0\",\n \"x\": 1}\n";
  auto out = toJSON(text);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, text);
  auto flow = toJSON("{not: json}");
  ASSERT_TRUE(flow);
  EXPECT_EQ(*flow, "{not: json}");
}

// The file is named spec.yaml and would be valid flow-style YAML, yet its leading "{" makes it
// JSON, so it fails at column 2 on the unquoted key. The second file opens 600 arrays, past the
// limit of 512 levels.
TEST(LoadSpecTest, JsonErrorsAndLimits) {
  SpecFile flow("{openapi: 3.0.0}", "spec.yaml");
  auto doc = loadSpec(flow.path());
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().message,
            "invalid JSON: parse error at line 1, column 2: syntax error while parsing object key - "
            "invalid literal; last read: '{o'; expected string literal");

  SpecFile deep(std::string(600, '[') + std::string(600, ']'), "deep.json");
  doc = loadSpec(deep.path());
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().message, "invalid JSON: nesting deeper than 512 levels");

  doc = loadSpec("/nonexistent/spec.json");
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().message, "open /nonexistent/spec.json: no such file or directory");
}

// Messages must point at places the reader can find in the Swagger file, such as
// "#/definitions/A", not at the converted "#/components/schemas/A". That holds only if references
// are checked before the conversion moves them.
TEST(LoadSpecTest, SwaggerReferenceErrorsNameTheDocumentsOwnPointers) {
  struct Case {
    const char* doc;
    std::string error;
  } cases[] = {
      {R"({"swagger": "2.0", "definitions": {"A": {"properties": {"b": {"$ref": "#/definitions/B"}}}}})",
       "#/definitions/A/properties/b: cannot resolve reference \"#/definitions/B\": no member \"B\""},
      {R"({"swagger": "2.0", "paths": {"/a": {"get": {"parameters": [{"$ref": "#/parameters/gone"}]}}}})",
       "#/paths/~1a/get/parameters/0: cannot resolve reference \"#/parameters/gone\": no member "
       "\"parameters\""},
      {R"({"swagger": "2.0", "paths": {"/a": {"get": {"responses": {"200": {"$ref": "other.json#/x"}}}}}})",
       "#/paths/~1a/get/responses/200: reference \"other.json#/x\" points to another file; only "
       "references inside the document (beginning with \"#\") are allowed"},
  };
  for (const Case& c : cases) {
    SpecFile spec(c.doc, "swagger.json");
    auto doc = loadSpec(spec.path());
    ASSERT_FALSE(doc) << c.doc;
    EXPECT_EQ(doc.error().message, c.error);
  }
}

// With a number as its version the document is not taken for Swagger 2.0, so it is not converted:
// "definitions" yields no schema, and only "components" is read.
TEST(LoadSpecTest, SwaggerNumberGoesToTheOpenApi3Loader) {
  SpecFile spec(R"({"swagger": 2.0, "definitions": {"Pet": {}}, "components": {"schemas": {"X": {}}}})",
                "s.json");
  auto doc = loadSpec(spec.path());
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ(doc->schemas.count("X"), 1u);
  EXPECT_EQ(doc->schemas.count("Pet"), 0u);
}

}  // namespace
}  // namespace quarn::openapi
