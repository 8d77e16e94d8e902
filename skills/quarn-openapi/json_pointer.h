// JSON Pointers as they appear in the fragment of a "$ref": percent escapes
// of the URI fragment first, then "~1" for "/" and "~0" for "~".
#ifndef QUARN_OPENAPI_JSON_POINTER_H_
#define QUARN_OPENAPI_JSON_POINTER_H_

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quarn/status.h"

namespace quarn::openapi {

// The reference tokens of a fragment such as "/components/schemas/Pet"
// (the part after "#"); the empty fragment is the whole document.
Result<std::vector<std::string>> ParsePointer(std::string_view fragment);

// The node the tokens name inside root. The error says which token was
// not found.
Result<const nlohmann::json*> ResolvePointer(const nlohmann::json& root,
                                             const std::vector<std::string>& tokens);

// One token written back in pointer form ("a/b" gives "a~1b").
std::string EscapePointerToken(std::string_view token);

}  // namespace quarn::openapi

#endif  // QUARN_OPENAPI_JSON_POINTER_H_
