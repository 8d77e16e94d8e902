/*
 * Rewrites a Swagger 2.0 JSON tree as a new OpenAPI 3 tree, leaving the source untouched.
 * ConvertSwagger2 checks the root and hands it to a Converter, which handles definitions, shared
 * parameters and shared responses before paths, because operations draw on the document's consumes
 * list and shared parameters stored on the way. Schemas are copied recursively, and references are
 * moved by changing their text, without looking up whether the target exists. A failed kind check
 * ends the whole conversion with an error that names the member by its JSON pointer in the source.
 */
#include "swagger_convert.h"

#include <array>
#include <vector>

#include "json_pointer.h"

namespace quarn::openapi {

namespace {

using nlohmann::json;

// Looked up as exact, lower-case keys of a path item, so a key written "GET" is not found.
constexpr std::array<std::string_view, 7> kMethods = {"get",  "put",  "post", "delete",
                                                      "options", "head", "patch"};

// where is a JSON pointer beginning with "#". An "info" that holds a list gives "parse swagger
// 2.0: #/info: must be an object, not array".
Error DecodeError(const std::string& where, std::string_view want, const json& got) {
  return Error{"parse swagger 2.0: " + where + ": must be " + std::string(want) + ", not " +
               got.type_name()};
}

// Escaping keeps a key that contains slashes a single step of the pointer: "#/paths" and "/a" give
// "#/paths/~1a".
std::string Member(const std::string& where, std::string_view key) {
  return where + "/" + EscapePointerToken(key);
}

// A member set to JSON null is treated like one that is absent, and so is any lookup in a value
// that is not an object. The pointer returned leads into obj and holds only while obj lives
// unchanged.
const json* Find(const json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

// Three outcomes: an error for the wrong kind, a null pointer for an absent member, or the member.
// Callers test the Result first and the pointer after it. The kind is compared exactly, which
// suits objects and arrays; the library has several kinds for numbers, so one kind could not stand
// for them all.
Result<const json*> FindKind(const json& obj, std::string_view key, const std::string& where,
                             json::value_t kind, std::string_view want) {
  const json* v = Find(obj, key);
  if (v && v->type() != kind) return std::unexpected(DecodeError(Member(where, key), want, *v));
  return v;
}

// An absent list comes back empty and is no error; callers take an empty list as the sign to use
// their fallback. One item that is not a string refuses the whole list, and the error names the
// list, not the item.
Result<std::vector<std::string>> StringList(const json& obj, std::string_view key,
                                            const std::string& where) {
  std::vector<std::string> out;
  const json* v = Find(obj, key);
  if (!v) return out;
  if (!v->is_array()) return std::unexpected(DecodeError(Member(where, key), "a list of strings", *v));
  for (const json& s : *v) {
    if (!s.is_string()) return std::unexpected(DecodeError(Member(where, key), "a list of strings", *v));
    out.push_back(s.get<std::string>());
  }
  return out;
}

// Values under these keys are the document's own data. A "$ref" inside an example is not a
// reference, so such values must be copied without a walk through them.
bool IsDataKey(std::string_view key) {
  return key == "example" || key == "default" || key == "enum" || key.starts_with("x-");
}

// Members whose keys are names (of properties, say), each holding a schema.
bool IsNameMap(std::string_view key) {
  return key == "properties" || key == "patternProperties" || key == "definitions";
}

// A schema with its references moved to their OpenAPI 3 places and the
// Swagger-only "file" type read as binary strings.
json ConvertSchema(const json& schema) {
  // Lists of schemas, as under "allOf", are converted item by item. Lists of strings, as under
  // "required", take the same path and come out unchanged, since a value that is neither array nor
  // object is returned as it is.
  if (schema.is_array()) {
    json out = json::array();
    for (const json& item : schema) out.push_back(ConvertSchema(item));
    return out;
  }
  if (!schema.is_object()) return schema;
  json out = json::object();
  for (const auto& [key, value] : schema.items()) {
    // Keys in these maps are names, so they must not be tested as keywords. In {"properties":
    // {"default": {"$ref": "#/definitions/A"}}} the word "default" is a property whose reference
    // has to be moved; a plain recursive call on the map would copy it as data.
    if (IsNameMap(key) && value.is_object()) {
      json map = json::object();
      for (const auto& [name, sub] : value.items()) map[name] = ConvertSchema(sub);
      out[key] = std::move(map);
    } else if (IsDataKey(key)) {
      out[key] = value;
    } else if (key == "$ref" && value.is_string()) {
      out[key] = RewriteSwaggerRef(value.get<std::string>());
    } else {
      out[key] = ConvertSchema(value);
    }
  }
  // Done on the finished copy, after the loop, so that "binary" replaces any format copied from
  // the source.
  if (auto type = out.find("type"); type != out.end() && *type == "file") {
    *type = "string";
    out["format"] = "binary";
  }
  return out;
}

// The Result carries the flag, so testing it asks whether the read worked, not whether the flag is
// set; the flag itself is behind the dereference. An absent member reads as false.
Result<bool> RequiredFlag(const json& param, const std::string& where) {
  const json* v = Find(param, "required");
  if (!v) return false;
  if (!v->is_boolean()) return std::unexpected(DecodeError(Member(where, "required"), "a boolean", *v));
  return v->get<bool>();
}

// A parameter outside the body: its name, place and required flag, and a
// schema made of its type, format and items.
Result<json> ConvertParameter(const json& param, const std::string& where) {
  json out = json::object();
  for (std::string_view key : {"name", "in", "description"}) {
    if (const json* v = Find(param, key)) {
      if (!v->is_string()) return std::unexpected(DecodeError(Member(where, key), "a string", *v));
      out[std::string(key)] = *v;
    }
  }
  auto required = RequiredFlag(param, where);
  if (!required) return std::unexpected(required.error());
  // OpenAPI 3 demands that path parameters be required, so {"in": "path"} without a flag still
  // gives true. The contains test comes first because indexing a missing key would insert a null
  // member.
  out["required"] = *required || (out.contains("in") && out["in"] == "path");
  json schema = json::object();
  // Swagger 2.0 puts these members on the parameter itself, while OpenAPI 3 wants them one level
  // down, under "schema".
  for (std::string_view key : {"type", "format", "items"}) {
    if (const json* v = Find(param, key)) schema[std::string(key)] = ConvertSchema(*v);
  }
  // ConvertSchema was given the bare string "file" above and returned it unchanged, because it
  // replaces that type only when it sees the object around it. The replacement is therefore made
  // again on the assembled schema.
  if (auto type = schema.find("type"); type != schema.end() && *type == "file") {
    *type = "string";
    schema["format"] = "binary";
  }
  out["schema"] = std::move(schema);
  return out;
}

// Gives an empty string when "in" is absent or not a string. Callers then treat the parameter as
// an ordinary one, and ConvertParameter reports the wrong kind with its pointer.
std::string ParamIn(const json& param) {
  const json* in = Find(param, "in");
  return in && in->is_string() ? in->get<std::string>() : std::string();
}

// Swagger 2.0 lists media types apart from the schema, whereas OpenAPI 3 repeats the schema under
// each type: two types give two entries with equal copies.
json ContentFor(const json& schema, const std::vector<std::string>& media_types) {
  json content = json::object();
  for (const std::string& type : media_types) content[type] = json{{"schema", schema}};
  return content;
}

Result<json> ConvertResponse(const json& response, const std::vector<std::string>& produces,
                             const std::string& where) {
  if (!response.is_object()) return std::unexpected(DecodeError(where, "an object", response));
  // A reference stands alone: members written beside it are not carried over.
  if (const json* ref = Find(response, "$ref"); ref && ref->is_string()) {
    return json{{"$ref", RewriteSwaggerRef(ref->get<std::string>())}};
  }
  json out = json::object();
  if (const json* d = Find(response, "description")) out["description"] = *d;
  if (const json* schema = Find(response, "schema")) {
    // A copy, so that the fallback type does not end up in the caller's list. Without a fallback
    // an empty list would leave no entry to hold the schema.
    std::vector<std::string> types = produces;
    if (types.empty()) types.push_back("application/json");
    out["content"] = ContentFor(ConvertSchema(*schema), types);
  }
  return out;
}

// Keeps a reference to the source document and a pointer into it, so the document must outlive the
// converter and stay unchanged during Convert.
class Converter {
 public:
  explicit Converter(const json& doc) : doc_(doc) {}

  Result<json> Convert() {
    json out = json::object();
    out["openapi"] = "3.0.3";
    auto info = FindKind(doc_, "info", "#", json::value_t::object, "an object");
    if (!info) return std::unexpected(info.error());
    // The first star takes the pointer out of the Result, the second follows it. The info object
    // is copied unchanged.
    if (*info) out["info"] = **info;

    auto consumes = StringList(doc_, "consumes", "#");
    if (!consumes) return std::unexpected(consumes.error());
    consumes_ = std::move(*consumes);

    json components = json::object();
    auto definitions = FindKind(doc_, "definitions", "#", json::value_t::object, "an object");
    if (!definitions) return std::unexpected(definitions.error());
    if (*definitions) {
      json schemas = json::object();
      for (const auto& [name, schema] : (*definitions)->items()) schemas[name] = ConvertSchema(schema);
      components["schemas"] = std::move(schemas);
    }
    auto parameters = FindKind(doc_, "parameters", "#", json::value_t::object, "an object");
    if (!parameters) return std::unexpected(parameters.error());
    // Points at the source form, not the converted one, because body and form parameters do not
    // make it into the output and operations still need to read them.
    global_params_ = *parameters;
    if (global_params_) {
      json params = json::object();
      for (const auto& [name, param] : global_params_->items()) {
        const std::string where = Member("#/parameters", name);
        if (!param.is_object()) return std::unexpected(DecodeError(where, "an object", param));
        const std::string in = ParamIn(param);
        if (in == "body" || in == "formData") continue;  // become request bodies
        auto p = ConvertParameter(param, where);
        if (!p) return std::unexpected(p.error());
        params[name] = std::move(*p);
      }
      components["parameters"] = std::move(params);
    }
    auto responses = FindKind(doc_, "responses", "#", json::value_t::object, "an object");
    if (!responses) return std::unexpected(responses.error());
    if (*responses) {
      json out_responses = json::object();
      for (const auto& [code, response] : (*responses)->items()) {
        // Shared responses belong to no operation, so there is no produces list to pass, and a
        // schema among them ends up under "application/json".
        auto r = ConvertResponse(response, {}, Member("#/responses", code));
        if (!r) return std::unexpected(r.error());
        out_responses[code] = std::move(*r);
      }
      components["responses"] = std::move(out_responses);
    }
    // Left out altogether when the document shares nothing. An empty "definitions" object still
    // yields components with an empty "schemas" map.
    if (!components.empty()) out["components"] = std::move(components);

    auto paths = FindKind(doc_, "paths", "#", json::value_t::object, "an object");
    if (!paths) return std::unexpected(paths.error());
    if (*paths) {
      json out_paths = json::object();
      for (const auto& [path, item] : (*paths)->items()) {
        if (path.starts_with("x-")) continue;  // extensions are no paths
        auto converted = ConvertPathItem(item, Member("#/paths", path));
        if (!converted) return std::unexpected(converted.error());
        out_paths[path] = std::move(*converted);
      }
      out["paths"] = std::move(out_paths);
    }
    return out;
  }

 private:
  Result<json> ConvertPathItem(const json& item, const std::string& where) {
    // A path with nothing written under it stays in the output as an empty path item.
    if (item.is_null()) return json::object();
    if (!item.is_object()) return std::unexpected(DecodeError(where, "an object", item));
    json out = json::object();
    if (const json* ref = Find(item, "$ref"); ref && ref->is_string()) {
      out["$ref"] = RewriteSwaggerRef(ref->get<std::string>());
      return out;
    }
    for (std::string_view method : kMethods) {
      const json* op = Find(item, method);
      if (!op) continue;
      auto converted = ConvertOperation(*op, Member(where, method));
      if (!converted) return std::unexpected(converted.error());
      out[std::string(method)] = std::move(*converted);
    }
    return out;
  }

  // The global parameter a "#/parameters/..." reference names, or null.
  const json* GlobalParameter(const std::string& ref) const {
    static constexpr std::string_view kPrefix = "#/parameters/";
    // Null means that the reference is not known to name a shared parameter, which is no error
    // here: the caller keeps the reference as it stands.
    if (!global_params_ || !ref.starts_with(kPrefix)) return nullptr;
    // The pointer text starts after the "#", so "#/parameters/Id" gives the tokens "parameters"
    // and "Id". A third token would lead inside a parameter, so exactly two are accepted.
    auto tokens = ParsePointer(std::string_view(ref).substr(1));
    if (!tokens || tokens->size() != 2) return nullptr;
    const json* p = Find(*global_params_, (*tokens)[1]);
    return p && p->is_object() ? p : nullptr;
  }

  // Sorts the operation's parameters into three groups: ordinary ones stay parameters, a body
  // parameter becomes the request body, and form fields are gathered as properties of one object
  // schema that becomes the request body.
  Result<json> ConvertOperation(const json& op, const std::string& where) {
    if (!op.is_object()) return std::unexpected(DecodeError(where, "an object", op));
    json out = json::object();
    for (std::string_view key : {"operationId", "summary", "description"}) {
      if (const json* v = Find(op, key)) {
        if (!v->is_string()) return std::unexpected(DecodeError(Member(where, key), "a string", *v));
        out[std::string(key)] = *v;
      }
    }
    auto consumes = StringList(op, "consumes", where);
    if (!consumes) return std::unexpected(consumes.error());
    // The operation's own list replaces the document's; the two are never merged.
    if (consumes->empty()) *consumes = consumes_;
    auto produces = StringList(op, "produces", where);
    if (!produces) return std::unexpected(produces.error());

    json params = json::array();
    // Points into the source document, either at the operation's own entry or at a shared
    // parameter, and is converted only after the loop.
    const json* body = nullptr;
    json form = json::object();
    json form_required = json::array();
    auto list = FindKind(op, "parameters", where, json::value_t::array, "an array");
    if (!list) return std::unexpected(list.error());
    if (*list) {
      for (size_t i = 0; i < (*list)->size(); ++i) {
        const json& raw = (**list)[i];
        const std::string at = Member(where, "parameters") + "/" + std::to_string(i);
        if (!raw.is_object()) return std::unexpected(DecodeError(at, "an object", raw));
        const json* param = &raw;
        if (const json* ref = Find(raw, "$ref"); ref && ref->is_string()) {
          const std::string text = ref->get<std::string>();
          const json* global = GlobalParameter(text);
          const std::string in = global ? ParamIn(*global) : std::string();
          // OpenAPI 3 has no shared parameters for bodies or form fields, so a reference to one
          // cannot be kept and its target is handled in place. Other references are only moved,
          // including those whose target was not found.
          if (in != "body" && in != "formData") {
            params.push_back(json{{"$ref", RewriteSwaggerRef(text)}});
            continue;
          }
          // Not null here: in can be "body" or "formData" only when a shared parameter was found.
          param = global;
        }
        const std::string in = ParamIn(*param);
        if (in == "body") {
          body = param;
        } else if (in == "formData") {
          // ConvertParameter is used for its kind checks and for building the schema; only the
          // name, schema and required flag of its result are kept. It sets the flag in each
          // result, so the lookup below finds it.
          auto p = ConvertParameter(*param, at);
          if (!p) return std::unexpected(p.error());
          const std::string name = p->value("name", "");
          form[name] = (*p)["schema"];
          if ((*p)["required"] == true) form_required.push_back(name);
        } else {
          auto p = ConvertParameter(*param, at);
          if (!p) return std::unexpected(p.error());
          params.push_back(std::move(*p));
        }
      }
    }
    if (!params.empty()) out["parameters"] = std::move(params);
    if (body) {
      // A body parameter without a schema gets the empty schema, which accepts any value.
      json schema = json::object();
      if (const json* s = Find(*body, "schema")) schema = ConvertSchema(*s);
      out["requestBody"] = json{{"content", ContentFor(schema, *consumes)}};
    } else if (!form.empty()) {
      // A required "name" of type string and an optional "photo" of type file become an object
      // with two properties, "photo" being a binary string, and "required" holding just "name".
      json schema = {{"type", "object"}, {"properties", std::move(form)}};
      // Left out when no field is required, since OpenAPI 3.0 does not allow an empty "required"
      // list.
      if (!form_required.empty()) schema["required"] = std::move(form_required);
      out["requestBody"] = json{{"content", ContentFor(schema, *consumes)}};
    }
    auto responses = FindKind(op, "responses", where, json::value_t::object, "an object");
    if (!responses) return std::unexpected(responses.error());
    if (*responses) {
      json out_responses = json::object();
      for (const auto& [code, response] : (*responses)->items()) {
        // An extension may hold any value, such as a text, which ConvertResponse would refuse as
        // not being an object.
        if (code.starts_with("x-")) continue;
        auto r = ConvertResponse(response, *produces, Member(Member(where, "responses"), code));
        if (!r) return std::unexpected(r.error());
        out_responses[code] = std::move(*r);
      }
      out["responses"] = std::move(out_responses);
    }
    return out;
  }

  const json& doc_;
  std::vector<std::string> consumes_;
  // Stays null when the document has no shared parameters; GlobalParameter tests for that before
  // looking anything up.
  const json* global_params_ = nullptr;
};

}  // namespace

// Only the prefix changes, and the rest keeps its escapes and depth:
// "#/definitions/A/properties/b" becomes "#/components/schemas/A/properties/b". The slash at the
// end of each prefix stops "#/definitionsX/A" from matching. Text with no matching prefix, such as
// "other.json#/x", comes back as it was.
std::string RewriteSwaggerRef(std::string_view ref) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kMoves = {{
      {"#/definitions/", "#/components/schemas/"},
      {"#/parameters/", "#/components/parameters/"},
      {"#/responses/", "#/components/responses/"},
  }};
  for (const auto& [from, to] : kMoves) {
    if (ref.starts_with(from)) return std::string(to) + std::string(ref.substr(from.size()));
  }
  return std::string(ref);
}

Result<json> ConvertSwagger2(const json& swagger) {
  // Find treats a value that is not an object as having no members, so without this check a list
  // would convert into a nearly empty document instead of an error.
  if (!swagger.is_object()) return std::unexpected(DecodeError("#", "an object", swagger));
  // The converter lasts only for this statement, which is enough because the returned tree holds
  // copies and no pointers into the source.
  return Converter(swagger).Convert();
}

}  // namespace quarn::openapi
