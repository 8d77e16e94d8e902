/*
 * Turns the bytes of a spec file into a Document whose references all point at loaded objects.
 * loadSpec reads the file under a size limit, SpecTree parses it as JSON or YAML, and LoadSpecTree
 * converts Swagger 2.0 before a Loader walks the tree. The Loader checks references first, then
 * reads info, components and paths, which queue the schemas they meet, and last fills that queue.
 * Its caches are keyed by the addresses of JSON nodes, so the tree must stay alive and unchanged
 * while it runs. Failures travel up as Result or Status values carrying the place in the document.
 */
#include "spec_loader.h"

#include <array>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json_pointer.h"
#include "quarn/fileio.h"
#include "quarn/text.h"
#include "swagger_convert.h"
#include "yaml_json.h"

namespace quarn::openapi {

namespace {

using nlohmann::json;

// Longest chain of references followed before the target must be reached.
constexpr size_t kMaxRefChain = 64;

// Checks the nesting of JSON text before parsing, so that no later walk
// over the tree can run out of stack.
Status CheckJsonNesting(std::string_view text) {
  // Only quotes, backslashes and brackets matter; everything else is
  // skipped through one table look-up.
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("\"\\{}[]")) t[c] = true;
    return t;
  }();
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // The unsigned value keeps bytes from 128 up inside the table, where a signed char would give
    // a negative index.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!kSpecial[c]) continue;
    if (in_string) {
      if (c == '\\') {
        // Steps over the escaped character, so the quote in \" does not end the string and
        // brackets after it are still read as text.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      // Exactly kMaxNesting open levels pass; one more fails.
      if (++depth > kMaxNesting) {
        return Fail("invalid JSON: nesting deeper than " + std::to_string(kMaxNesting) +
                    " levels");
      }
    } else if (c == '}' || c == ']') {
      // Brackets are not matched by kind here; unbalanced text is left for the parser to reject.
      --depth;
    }
  }
  return {};
}

// The nesting check has to come first, since its purpose is to stop deep input before a tree
// exists. Parser exceptions end here and become ordinary errors, so callers need no try block.
Result<json> ParseJson(std::string_view text) {
  if (auto s = CheckJsonNesting(text); !s) return std::unexpected(s.error());
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!what.empty() && what[0] == '[') {
      const size_t close = what.find("] ");
      if (close != std::string::npos) what = what.substr(close + 2);
    }
    return Fail("invalid JSON: " + what);
  }
}

// Only the first byte left after trimming decides. Text that starts with neither bracket, empty
// input and bare scalars included, takes the YAML route.
bool LooksLikeJson(std::string_view bytes) {
  std::string_view trimmed = TrimSpace(bytes);
  return !trimmed.empty() && (trimmed[0] == '{' || trimmed[0] == '[');
}

// Extends an error location by one escaped key: "#/paths" and "/pets" give "#/paths/~1pets", which
// reads as a pointer to the member.
std::string Member(const std::string& where, std::string_view key) {
  return where + "/" + EscapePointerToken(key);
}

Error WrongKind(const std::string& where, std::string_view key, std::string_view want,
                const json& got) {
  return Error{Member(where, key) + ": must be " + std::string(want) + ", not " +
               std::string(got.type_name())};
}

// A member that is missing or null counts as absent.
const json* Find(const json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

// An absent or null member gives the empty string, so callers cannot tell it from one written as
// "". A value of another kind is an error, never converted.
Result<std::string> StringMember(const json& obj, std::string_view key, const std::string& where) {
  const json* v = Find(obj, key);
  if (!v) return std::string();
  if (!v->is_string()) return std::unexpected(WrongKind(where, key, "a string", *v));
  return v->get<std::string>();
}

Result<bool> BoolMember(const json& obj, std::string_view key, const std::string& where) {
  const json* v = Find(obj, key);
  if (!v) return false;
  if (!v->is_boolean()) return std::unexpected(WrongKind(where, key, "a boolean", *v));
  return v->get<bool>();
}

// Has three outcomes: an error for the wrong kind, a null pointer for an absent member, or the
// object. Callers therefore test the Result first and the pointer inside it second.
Result<const json*> ObjectMember(const json& obj, std::string_view key, const std::string& where) {
  const json* v = Find(obj, key);
  if (v && !v->is_object()) return std::unexpected(WrongKind(where, key, "an object", *v));
  return v;
}

// Members holding plain data, where a "$ref" key is not a reference.
bool IsDataKey(std::string_view key) {
  return key == "example" || key == "default" || key == "enum" || key == "const" ||
         key.starts_with("x-");
}

// Members whose keys are names, each holding an object.
bool IsNameMap(std::string_view key) {
  static constexpr std::string_view kMaps[] = {
      "properties", "patternProperties", "$defs", "definitions", "schemas", "responses",
      "requestBodies", "parameters", "headers", "securitySchemes", "links", "callbacks", "paths",
      "content", "encoding", "variables", "webhooks", "pathItems", "dependentSchemas"};
  for (std::string_view m : kMaps) {
    if (key == m) return true;
  }
  return false;
}

// The first text is the key as a path item spells it, the second the key under which PathItem
// stores the operation.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kMethods = {{
    {"connect", "CONNECT"},
    {"delete", "DELETE"},
    {"get", "GET"},
    {"head", "HEAD"},
    {"options", "OPTIONS"},
    {"patch", "PATCH"},
    {"post", "POST"},
    {"put", "PUT"},
    {"trace", "TRACE"},
}};

// Builds one Document from one JSON tree. Load moves the finished document out, so a Loader serves
// for a single Load. Parameters, bodies, responses and schemas are each cached by the node they
// resolve to, which is how several references come to share one object.
class Loader {
 public:
  explicit Loader(const json& root) : root_(root) {}

  // Every reference of the document resolves, wherever it stands, except
  // inside example values and extensions, which hold data.
  Status CheckAllReferences() {
    // Holds the path from the root to the node being visited; the walk pushes before going down
    // and pops after coming back.
    std::vector<std::string_view> tokens;
    return CheckReferences(root_, tokens);
  }

  Result<Document> Load() {
    if (root_.is_null()) return Fail("the document is empty");
    if (!root_.is_object()) {
      return Fail(std::string("the document must be a JSON object, not ") + root_.type_name());
    }
    // Checking first reports a broken reference even in a part that the later steps never read. It
    // also fills targets_, so those steps mostly look up chains already followed.
    if (auto s = CheckAllReferences(); !s) return std::unexpected(s.error());
    if (auto s = LoadInfo(); !s) return std::unexpected(s.error());
    if (auto s = LoadComponents(); !s) return std::unexpected(s.error());
    if (auto s = LoadPaths(); !s) return std::unexpected(s.error());
    // Has to be last, because the components and paths steps only queue their schemas; until this
    // runs, the Schema objects they point at are empty.
    if (auto s = FillSchemas(); !s) return std::unexpected(s.error());
    // The Document owns its store through a unique_ptr, so it can only be moved. The pointers in
    // its references stay valid because the store itself keeps its address.
    return std::move(doc_);
  }

 private:
  // One schema still to be read: the JSON it comes from, the empty Schema waiting for it, and the
  // location used in its error messages.
  struct PendingSchema {
    const json* node;
    Schema* schema;
    std::string where;
  };

  // The node a reference text names.
  Result<const json*> Resolve(const std::string& ref, const std::string& where) {
    if (ref.empty()) return Fail(where + ": empty reference");
    if (ref[0] != '#') {
      return Fail(where + ": reference " + Quote(ref) +
                  " points to another file; only references inside the document"
                  " (beginning with \"#\") are allowed");
    }
    // Drops the "#". A bare "#" leaves the empty fragment, which resolves to the root.
    auto tokens = ParsePointer(std::string_view(ref).substr(1));
    if (!tokens) {
      return Fail(where + ": cannot resolve reference " + Quote(ref) + ": " + tokens.error().message);
    }
    auto node = ResolvePointer(root_, *tokens);
    if (!node) {
      return Fail(where + ": cannot resolve reference " + Quote(ref) + ": " + node.error().message);
    }
    return *node;
  }

  // Follows "$ref" members from node to the first object without one.
  Result<const json*> Follow(const json& node, const std::string& where) {
    // A node without "$ref" is its own result. The loop also ends at a target that is not an
    // object, so callers must check the kind of what they get.
    const json* cur = &node;
    std::vector<const json*> chain;
    std::vector<std::string> texts;
    while (cur->is_object()) {
      auto it = cur->find("$ref");
      if (it == cur->end()) break;
      if (!it->is_string()) return std::unexpected(WrongKind(where, "$ref", "a string", *it));
      // A remembered target is already the end of its chain, so the walk can stop there without
      // looking for another "$ref".
      if (auto known = targets_.find(cur); known != targets_.end()) {
        cur = known->second;
        break;
      }
      const std::string& text = it->get_ref<const std::string&>();
      texts.push_back(Quote(text));
      // The current text is already in the list, so the message shows the loop closing: with A
      // referring to B and B to A, starting at A, it reads "#/B" -> "#/A" -> "#/B". The linear
      // search stays cheap because the chain is capped.
      for (const json* seen : chain) {
        if (seen == cur) {
          return Fail(where + ": reference chain never ends: " + Join(texts, " -> "));
        }
      }
      // A chain of 64 references still passes when its target follows; meeting a 65th fails.
      if (chain.size() >= kMaxRefChain) {
        return Fail(where + ": reference chain longer than " + std::to_string(kMaxRefChain) +
                    " references, starting " + texts.front());
      }
      chain.push_back(cur);
      auto next = Resolve(text, where);
      if (!next) return next;
      cur = *next;
    }
    // Each link gets the final node, not its neighbour: for A to B to C, both A and B map to C.
    // Failed chains return earlier and leave nothing in the cache.
    for (const json* link : chain) targets_[link] = cur;
    return cur;
  }

  // Keys of a member map are names (of schemas, properties, media types),
  // never keywords.
  Status CheckReferences(const json& node, std::vector<std::string_view>& tokens,
                         bool names = false) {
    if (node.is_array()) {
      for (size_t i = 0; i < node.size(); ++i) {
        // The tokens are views, so the index text needs an owner that outlives the push; IndexText
        // provides it.
        tokens.push_back(IndexText(i));
        // An error returns without popping. That is harmless because the whole walk stops with it
        // and the list is not used again.
        if (auto s = CheckReferences(node[i], tokens); !s) return s;
        tokens.pop_back();
      }
      return {};
    }
    if (!node.is_object()) return {};
    // Only a string counts as a reference. In a map of properties, one that happens to be named
    // "$ref" holds an object and is walked below like its neighbours.
    if (auto it = node.find("$ref"); it != node.end() && it->is_string()) {
      // The target is checked but not walked from here. The recursion thus follows the tree alone,
      // and schemas that refer to each other cannot make it loop.
      auto target = Follow(node, Where(tokens));
      if (!target) return std::unexpected(target.error());
    }
    for (const auto& [key, value] : node.items()) {
      if (names) {
        if (key.starts_with("x-")) continue;  // an extension beside the names
        tokens.push_back(key);
        // The names flag falls back to false one level down. A property called "properties" is
        // therefore read as a schema, not as another map of names.
        if (auto s = CheckReferences(value, tokens); !s) return s;
        tokens.pop_back();
        continue;
      }
      // Reached only for keywords. A property named "default" or "example" was handled in the
      // branch above, so references inside its schema are still checked.
      if (IsDataKey(key)) continue;
      tokens.push_back(key);
      Status s;
      if (key == "examples" && value.is_object()) {
        // A map of example objects: only their own reference counts.
        for (const auto& [name, example] : value.items()) {
          if (example.is_object() && example.contains("$ref")) {
            tokens.push_back(name);
            auto target = Follow(example, Where(tokens));
            if (!target) return std::unexpected(target.error());
            tokens.pop_back();
          }
        }
      } else if (key != "examples") {
        // The kind test matters for "parameters": it is a map of names under components but an
        // array in an operation, and the array takes the ordinary walk. An "examples" array
        // matches neither branch and is passed over as data.
        s = CheckReferences(value, tokens, IsNameMap(key) && value.is_object());
      }
      if (!s) return s;
      tokens.pop_back();
    }
    return {};
  }

  // The decimal text of an array index, kept for the walk's token list.
  std::string_view IndexText(size_t i) {
    while (index_texts_.size() <= i) index_texts_.push_back(std::to_string(index_texts_.size()));
    return index_texts_[i];
  }

  // Called only when a reference is met, so the walk carries views and does not build a location
  // string for every node.
  static std::string Where(const std::vector<std::string_view>& tokens) {
    std::string out = "#";
    for (std::string_view t : tokens) {
      out += '/';
      out += EscapePointerToken(t);
    }
    return out;
  }

  Status LoadInfo() {
    auto info = ObjectMember(root_, "info", "#");
    if (!info) return std::unexpected(info.error());
    // No info object leaves doc_.info unset, while one without a title sets it with an empty
    // title.
    if (!*info) return {};
    auto title = StringMember(**info, "title", "#/info");
    if (!title) return std::unexpected(title.error());
    doc_.info = Info{std::move(*title)};
    return {};
  }

  // Only the schemas are loaded from components here. Shared parameters, request bodies and
  // responses come in when an operation uses them.
  Status LoadComponents() {
    auto components = ObjectMember(root_, "components", "#");
    if (!components) return std::unexpected(components.error());
    if (!*components) return {};
    auto schemas = ObjectMember(**components, "schemas", "#/components");
    if (!schemas) return std::unexpected(schemas.error());
    if (!*schemas) return {};
    for (const auto& [name, node] : (*schemas)->items()) {
      auto ref = MakeSchemaRef(node, Member("#/components/schemas", name));
      if (!ref) return std::unexpected(ref.error());
      doc_.schemas.emplace(name, std::move(*ref));
    }
    return {};
  }

  Status LoadPaths() {
    auto paths = ObjectMember(root_, "paths", "#");
    if (!paths) return std::unexpected(paths.error());
    if (!*paths) return {};
    for (const auto& [path, node] : (*paths)->items()) {
      const std::string where = Member("#/paths", path);
      if (node.is_null() || path.starts_with("x-")) continue;  // extensions are no paths
      // A path item may itself be a reference. The model keeps no text for it, and errors in its
      // operations are located under the path that uses it.
      auto item = Follow(node, where);
      if (!item) return std::unexpected(item.error());
      if (!(*item)->is_object()) {
        return Fail(where + ": must be an object, not " + (*item)->type_name());
      }
      PathItem path_item;
      for (const auto& [key, method] : kMethods) {
        // Going through the method table instead of the members passes over keys that are not
        // methods. A null operation counts as absent.
        const json* op = Find(**item, key);
        if (!op) continue;
        auto operation = LoadOperation(*op, Member(where, key));
        if (!operation) return std::unexpected(operation.error());
        path_item.operations.emplace(std::string(method), std::move(*operation));
      }
      doc_.paths.emplace(path, std::move(path_item));
    }
    return {};
  }

  Result<Operation> LoadOperation(const json& node, const std::string& where) {
    if (!node.is_object()) return Fail(where + ": must be an object, not " + node.type_name());
    Operation op;
    auto id = StringMember(node, "operationId", where);
    if (!id) return std::unexpected(id.error());
    op.operation_id = std::move(*id);
    auto summary = StringMember(node, "summary", where);
    if (!summary) return std::unexpected(summary.error());
    op.summary = std::move(*summary);

    if (const json* params = Find(node, "parameters")) {
      if (!params->is_array()) return std::unexpected(WrongKind(where, "parameters", "an array", *params));
      for (size_t i = 0; i < params->size(); ++i) {
        // List order is kept and entries are not compared, so a repeated parameter appears twice.
        auto p = MakeParameterRef((*params)[i], Member(where, "parameters") + "/" + std::to_string(i));
        if (!p) return std::unexpected(p.error());
        op.parameters.push_back(std::move(*p));
      }
    }
    if (const json* body = Find(node, "requestBody")) {
      const std::string at = Member(where, "requestBody");
      RequestBodyRef ref;
      ref.ref = RefText(*body);
      auto target = Follow(*body, at);
      if (!target) return std::unexpected(target.error());
      // A referenced body reports errors under its reference text, such as
      // "#/components/requestBodies/New", and an inline one under the operation. Responses,
      // parameters and schemas choose their location the same way.
      auto value = RequestBodyAt(**target, ref.ref.empty() ? at : ref.ref);
      if (!value) return std::unexpected(value.error());
      ref.value = *value;
      op.request_body = std::move(ref);
    }
    if (const json* responses = Find(node, "responses")) {
      const std::string at = Member(where, "responses");
      if (!responses->is_object()) return std::unexpected(WrongKind(where, "responses", "an object", *responses));
      // Stored even when it stays empty, so an empty responses object differs from a missing one,
      // which leaves the optional unset.
      std::map<std::string, ResponseRef> out;
      for (const auto& [code, resp] : responses->items()) {
        const std::string rat = Member(at, code);
        if (resp.is_null() || code.starts_with("x-")) continue;
        ResponseRef ref;
        ref.ref = RefText(resp);
        auto target = Follow(resp, rat);
        if (!target) return std::unexpected(target.error());
        auto value = ResponseAt(**target, ref.ref.empty() ? rat : ref.ref);
        if (!value) return std::unexpected(value.error());
        ref.value = *value;
        out.emplace(code, std::move(ref));
      }
      op.responses = std::move(out);
    }
    return op;
  }

  static std::string RefText(const json& node) {
    if (!node.is_object()) return {};
    auto it = node.find("$ref");
    // A "$ref" that is not a string yields empty text here; the call to Follow after each use of
    // RefText turns it into an error.
    if (it == node.end() || !it->is_string()) return {};
    return it->get<std::string>();
  }

  Result<ParameterRef> MakeParameterRef(const json& node, const std::string& where) {
    ParameterRef ref;
    ref.ref = RefText(node);
    auto target = Follow(node, where);
    if (!target) return std::unexpected(target.error());
    // Looked up by the resolved node, so two references to one parameter share the object while
    // each keeps its own text.
    if (auto known = parameters_.find(*target); known != parameters_.end()) {
      ref.value = known->second;
      return ref;
    }
    const json& p = **target;
    const std::string at = ref.ref.empty() ? where : ref.ref;
    if (!p.is_object()) return Fail(at + ": a parameter must be an object, not " + p.type_name());
    Parameter param;
    auto name = StringMember(p, "name", at);
    if (!name) return std::unexpected(name.error());
    auto in = StringMember(p, "in", at);
    if (!in) return std::unexpected(in.error());
    auto required = BoolMember(p, "required", at);
    if (!required) return std::unexpected(required.error());
    param.name = std::move(*name);
    param.in = std::move(*in);
    param.required = *required;
    if (const json* schema = Find(p, "schema")) {
      auto s = MakeSchemaRef(*schema, Member(at, "schema"));
      if (!s) return std::unexpected(s.error());
      param.schema = std::move(*s);
    }
    doc_.store->parameters.push_back(std::move(param));
    // Taking this address is sound because push_back on a deque does not move the elements already
    // there. Request bodies, responses and schemas rely on the same property.
    ref.value = &doc_.store->parameters.back();
    parameters_[*target] = ref.value;
    return ref;
  }

  Result<Content> LoadContent(const json& node, const std::string& where) {
    Content content;
    auto media = ObjectMember(node, "content", where);
    if (!media) return std::unexpected(media.error());
    if (!*media) return content;
    for (const auto& [type, mt] : (*media)->items()) {
      const std::string at = Member(Member(where, "content"), type);
      MediaType out;
      // A null media type is kept as an entry without a schema, so the content map still lists the
      // type.
      if (!mt.is_null()) {
        if (!mt.is_object()) return Fail(at + ": a media type must be an object, not " + mt.type_name());
        if (const json* schema = Find(mt, "schema")) {
          auto s = MakeSchemaRef(*schema, Member(at, "schema"));
          if (!s) return std::unexpected(s.error());
          out.schema = std::move(*s);
        }
      }
      content.emplace(type, std::move(out));
    }
    return content;
  }

  Result<const RequestBody*> RequestBodyAt(const json& node, const std::string& where) {
    // The node passed in must already be the end of its reference chain, or the same body would be
    // stored once for each reference to it.
    if (auto known = bodies_.find(&node); known != bodies_.end()) return known->second;
    if (!node.is_object()) return Fail(where + ": a request body must be an object, not " + node.type_name());
    auto content = LoadContent(node, where);
    if (!content) return std::unexpected(content.error());
    doc_.store->request_bodies.push_back(RequestBody{std::move(*content)});
    // The assignment yields the pointer just cached, so storing and returning are one step. A body
    // that fails to load returns earlier and is not cached.
    return bodies_[&node] = &doc_.store->request_bodies.back();
  }

  Result<const Response*> ResponseAt(const json& node, const std::string& where) {
    if (auto known = responses_.find(&node); known != responses_.end()) return known->second;
    if (!node.is_object()) return Fail(where + ": a response must be an object, not " + node.type_name());
    auto content = LoadContent(node, where);
    if (!content) return std::unexpected(content.error());
    doc_.store->responses.push_back(Response{std::move(*content)});
    return responses_[&node] = &doc_.store->responses.back();
  }

  // The reference is made at once; the schema it points at is filled in
  // later from the queue, so that nesting and cycles never recurse.
  Result<SchemaRef> MakeSchemaRef(const json& node, const std::string& where) {
    SchemaRef ref;
    ref.ref = RefText(node);
    auto target = Follow(node, where);
    if (!target) return std::unexpected(target.error());
    // The slot is claimed before the schema is read. When a Node schema has items that refer back
    // to Node, the second call finds the slot taken, reuses its pointer and queues nothing.
    auto [slot, fresh] = schemas_.try_emplace(*target, nullptr);
    if (fresh) {
      doc_.store->schemas.emplace_back();
      slot->second = &doc_.store->schemas.back();
      pending_.push_back({*target, slot->second, ref.ref.empty() ? where : ref.ref});
    }
    ref.value = slot->second;
    return ref;
  }

  Status FillSchemas() {
    while (!pending_.empty()) {
      // The entry is moved out and removed before it is filled, since FillSchema may append to
      // pending_ and reallocate it. Each node is queued only on its first sighting, so the loop
      // ends even when schemas form cycles.
      PendingSchema next = std::move(pending_.back());
      pending_.pop_back();
      if (auto s = FillSchema(*next.node, *next.schema, next.where); !s) return s;
    }
    return {};
  }

  Status FillSchema(const json& node, Schema& schema, const std::string& where) {
    // Both leave the Schema empty, as an object without any of the members read below does.
    if (node.is_boolean()) return {};  // true and false are schemas too
    // Null is refused as well: a property written with no value stops the load with this message.
    if (!node.is_object()) return Fail(where + ": a schema must be an object, not " + node.type_name());
    if (const json* type = Find(node, "type")) {
      if (type->is_string()) {
        schema.types.push_back(type->get<std::string>());
      } else if (type->is_array()) {
        // The list ["string", null] gives the types "string" and "null", in the order written.
        for (const json& t : *type) {
          // An unquoted null in a YAML type list means the type "null".
          if (t.is_null()) {
            schema.types.push_back("null");
            continue;
          }
          if (!t.is_string()) return std::unexpected(WrongKind(where, "type", "a string or a list of strings", *type));
          schema.types.push_back(t.get<std::string>());
        }
      } else {
        return std::unexpected(WrongKind(where, "type", "a string or a list of strings", *type));
      }
    }
    if (const json* items = Find(node, "items")) {
      // This tests the member as written, so a list of schemas is refused here. An object holding
      // a "$ref" passes, and the kind of its target is checked when that schema is filled.
      if (!items->is_object() && !items->is_boolean()) {
        return std::unexpected(WrongKind(where, "items", "a schema object", *items));
      }
      auto ref = MakeSchemaRef(*items, Member(where, "items"));
      if (!ref) return std::unexpected(ref.error());
      schema.items = std::move(*ref);
    }
    auto properties = ObjectMember(node, "properties", where);
    if (!properties) return std::unexpected(properties.error());
    if (*properties) {
      const std::string at = Member(where, "properties");
      for (const auto& [name, prop] : (*properties)->items()) {
        auto ref = MakeSchemaRef(prop, Member(at, name));
        if (!ref) return std::unexpected(ref.error());
        // Only the reference is stored now. The property's own schema waits in the queue, so deep
        // nesting costs queue entries and not stack.
        schema.properties.emplace(name, std::move(*ref));
      }
    }
    if (const json* required = Find(node, "required")) {
      if (!required->is_array()) {
        return std::unexpected(WrongKind(where, "required", "a list of property names", *required));
      }
      for (const json& name : *required) {
        if (!name.is_string()) {
          return std::unexpected(WrongKind(where, "required", "a list of property names", *required));
        }
        // Names are kept as listed, repeats included, and are not matched against the properties.
        schema.required.push_back(name.get<std::string>());
      }
    }
    return {};
  }

  // Borrowed, not copied. The node addresses in the maps below belong to this tree, so it must not
  // change before loading ends.
  const json& root_;
  Document doc_;
  // From a node with "$ref" to the end of its chain, shared by the reference check and the loading
  // steps.
  std::unordered_map<const json*, const json*> targets_;
  std::unordered_map<const json*, Schema*> schemas_;
  std::unordered_map<const json*, const Parameter*> parameters_;
  std::unordered_map<const json*, const RequestBody*> bodies_;
  std::unordered_map<const json*, const Response*> responses_;
  // Used as a stack: the schema queued last is filled first, which affects only which of several
  // errors is reported.
  std::vector<PendingSchema> pending_;
  std::deque<std::string> index_texts_;
};

}  // namespace

Result<json> SpecTree(std::string_view bytes) {
  if (LooksLikeJson(bytes)) return ParseJson(bytes);
  auto tree = YamlToJson(bytes);
  if (!tree) return Fail("parse spec: " + tree.error().message);
  return tree;
}

// JSON input comes back byte for byte without being parsed; only YAML is converted.
Result<std::string> toJSON(std::string_view bytes) {
  if (LooksLikeJson(bytes)) return std::string(bytes);
  auto tree = YamlToJson(bytes);
  if (!tree) return Fail("parse spec: " + tree.error().message);
  // The -1 asks for compact output on one line. The replace handler puts U+FFFD in place of
  // invalid UTF-8, where the default handler would throw.
  return tree->dump(-1, ' ', false, json::error_handler_t::replace);
}

bool IsSwagger2(const json& doc) {
  if (!doc.is_object()) return false;
  const json* found = nullptr;
  for (const auto& [key, value] : doc.items()) {
    // The key matches in any letter case, so "Swagger": "2.0" counts too. If several spellings are
    // present, the last one visited decides.
    if (ToLowerAscii(key) != "swagger") continue;
    if (!value.is_string()) return false;  // the probe fails as a whole
    found = &value;
  }
  // Only the leading "2" is compared, so "2.0" matches and "3.0" does not.
  return found && found->get_ref<const std::string&>().starts_with('2');
}

// The Document holds copies of the strings and points only into its own store, so the tree may be
// dropped once this returns.
Result<Document> LoadOpenApi3(const json& doc) { return Loader(doc).Load(); }

Status CheckReferences(const json& doc) { return Loader(doc).CheckAllReferences(); }

Result<Document> loadSpec(const std::string& path) {
  auto bytes = ReadFile(path, kMaxSpecBytes);
  // The size failure gets its own message with the limit in MiB; shifting right by 20 bits divides
  // the byte count by 1,048,576. Other read errors pass through as they are.
  if (!bytes && IsTooLarge(bytes.error())) {
    return Fail("read " + path + ": file is larger than " + std::to_string(kMaxSpecBytes >> 20) +
                " MiB");
  }
  if (!bytes) return std::unexpected(bytes.error());
  auto tree = SpecTree(*bytes);
  if (!tree) return std::unexpected(tree.error());
  // The tree holds its own copies, so the raw text is released before the model is built and the
  // two do not take up memory together.
  bytes->clear();
  bytes->shrink_to_fit();
  return LoadSpecTree(std::move(*tree));
}

Result<Document> LoadSpecTree(json tree) {
  if (IsSwagger2(tree)) {
    // Checked before conversion, so that errors name the references as
    // the document writes them ("#/definitions/Pet").
    if (auto s = CheckReferences(tree); !s) return std::unexpected(s.error());
    auto converted = ConvertSwagger2(tree);
    if (!converted) return std::unexpected(converted.error());
    // Frees the Swagger tree before the converted one is loaded. That is why the tree is taken by
    // value and loadSpec moves it in.
    tree = json();
    return LoadOpenApi3(*converted);
  }
  return LoadOpenApi3(tree);
}

}  // namespace quarn::openapi
