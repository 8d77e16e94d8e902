// Swagger 2.0 to OpenAPI 3, as far as the concepts read it: definitions
// become component schemas (and their references follow), body and
// formData parameters become the request body, path parameters are always
// required, and a response schema is offered under each media type the
// operation produces.
#ifndef QUARN_OPENAPI_SWAGGER_CONVERT_H_
#define QUARN_OPENAPI_SWAGGER_CONVERT_H_

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quarn/status.h"

namespace quarn::openapi {

// The OpenAPI 3 form of a Swagger 2.0 document. Members of the wrong kind
// are errors reading "parse swagger 2.0: ...".
Result<nlohmann::json> ConvertSwagger2(const nlohmann::json& swagger);

// "#/definitions/X" gives "#/components/schemas/X"; "#/parameters/" and
// "#/responses/" move under "#/components/" too; other references stay.
std::string RewriteSwaggerRef(std::string_view ref);

}  // namespace quarn::openapi

#endif  // QUARN_OPENAPI_SWAGGER_CONVERT_H_
