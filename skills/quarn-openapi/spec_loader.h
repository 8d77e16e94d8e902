// Loading an API description file: JSON or YAML, OpenAPI 3 or Swagger 2.0
// (converted to OpenAPI 3), into the model with every reference resolved.
// Only references inside the document are followed; hostile input (deep
// nesting, alias bombs, reference chains that never end, huge files) ends
// in an error.
#ifndef QUARN_OPENAPI_SPEC_LOADER_H_
#define QUARN_OPENAPI_SPEC_LOADER_H_

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "openapi_model.h"
#include "quarn/status.h"

namespace quarn::openapi {

// Largest spec file read.
inline constexpr size_t kMaxSpecBytes = size_t{256} << 20;

// Reads, converts when it is Swagger 2.0, and resolves the document.
Result<Document> loadSpec(const std::string& path);
// loadSpec's steps after the file is read and parsed: Swagger 2.0 is
// checked and converted, then the OpenAPI 3 document is loaded.
Result<Document> LoadSpecTree(nlohmann::json tree);

// The file as JSON text: a file whose first non-blank byte is "{" or "["
// is taken for JSON and returned as it is; anything else is read as YAML
// and written out as JSON. Errors read "parse spec: ...".
Result<std::string> toJSON(std::string_view bytes);

// The same document as a JSON tree, without writing it out as text first.
Result<nlohmann::json> SpecTree(std::string_view bytes);

// Whether the document has a top-level "swagger" member (any letter case)
// holding a string that begins with "2".
bool IsSwagger2(const nlohmann::json& doc);

// The OpenAPI 3 model of a JSON tree, every reference resolved.
Result<Document> LoadOpenApi3(const nlohmann::json& doc);

// Whether every reference inside the document resolves (example values and
// extensions aside), and none points to another file or runs in a circle.
Status CheckReferences(const nlohmann::json& doc);

}  // namespace quarn::openapi

#endif  // QUARN_OPENAPI_SPEC_LOADER_H_
