// The parts of an OpenAPI 3 document the concepts are made of: component
// schemas, and the operations of every path with their parameters, request
// bodies and responses. Every reference is resolved on loading: a *Ref keeps
// the "$ref" text as written (empty for an inline object) and points at the
// object it resolves to. Referenced objects are shared, so a schema that
// refers to itself is a cycle of pointers, never an endless tree.
#ifndef QUARN_OPENAPI_OPENAPI_MODEL_H_
#define QUARN_OPENAPI_OPENAPI_MODEL_H_

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn::openapi {

struct Schema;

struct SchemaRef {
  std::string ref;
  const Schema* value = nullptr;
};

struct Schema {
  std::vector<std::string> types;  // several in OpenAPI 3.1 ("string", "null")
  std::optional<SchemaRef> items;
  std::map<std::string, SchemaRef> properties;
  std::vector<std::string> required;
};

struct Parameter {
  std::string name;
  std::string in;  // path, query, header or cookie
  bool required = false;
  std::optional<SchemaRef> schema;
};

struct ParameterRef {
  std::string ref;
  const Parameter* value = nullptr;
};

struct MediaType {
  std::optional<SchemaRef> schema;
};

using Content = std::map<std::string, MediaType>;  // by media type

struct RequestBody {
  Content content;
};

struct RequestBodyRef {
  std::string ref;
  const RequestBody* value = nullptr;
};

struct Response {
  Content content;
};

struct ResponseRef {
  std::string ref;
  const Response* value = nullptr;
};

struct Operation {
  std::string operation_id;
  std::string summary;
  std::vector<ParameterRef> parameters;  // the operation's own, in order
  std::optional<RequestBodyRef> request_body;
  std::optional<std::map<std::string, ResponseRef>> responses;  // by status code
};

struct PathItem {
  std::map<std::string, Operation> operations;  // by upper-case method
};

struct Info {
  std::string title;
};

// Owns every object the references point at; pointers stay valid when the
// document is moved.
struct ModelStore {
  std::deque<Schema> schemas;
  std::deque<Parameter> parameters;
  std::deque<RequestBody> request_bodies;
  std::deque<Response> responses;
};

struct Document {
  std::optional<Info> info;
  std::map<std::string, SchemaRef> schemas;  // components.schemas
  std::map<std::string, PathItem> paths;
  std::unique_ptr<ModelStore> store = std::make_unique<ModelStore>();
};

}  // namespace quarn::openapi

#endif  // QUARN_OPENAPI_OPENAPI_MODEL_H_
