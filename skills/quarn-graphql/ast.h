// The syntax tree of a GraphQL type-system document: schema, type and
// directive definitions and their extensions, as written in the source.
// Descriptions are read and checked but not kept, as nothing uses them.
#ifndef QUARN_GRAPHQL_AST_H_
#define QUARN_GRAPHQL_AST_H_

#include <string>
#include <utility>
#include <vector>

namespace quarn::graphql {

// 1-based line and column (in characters) in the source.
struct Loc {
  int line = 0;
  int col = 0;
};

// A literal value: a default value or a directive argument.
struct Value {
  enum class Kind { kVariable, kInt, kFloat, kString, kBoolean, kNull, kEnum, kList, kObject };
  Kind kind = Kind::kNull;
  std::string text;  // the number, string value, enum name or variable name
  Loc loc;
  std::vector<Value> items;                           // kList
  std::vector<std::pair<std::string, Value>> fields;  // kObject, in order
  std::vector<Loc> field_locs;                        // kObject, per field
};

// A type reference: a named type inside list and non-null wrappers.
// wrappers lists them from the outside in, '[' for a list and '!' for
// non-null, so [Post!]! is "![!" around Post.
struct TypeRef {
  std::string name;
  std::string wrappers;
  Loc loc;
  bool NonNull() const { return !wrappers.empty() && wrappers[0] == '!'; }
};

// The text form of a type reference, e.g. [String!]!.
std::string TypeText(const TypeRef& t);

struct NamedRef {
  std::string name;
  Loc loc;
};

struct Argument {
  std::string name;
  Loc loc;
  Value value;
};

struct Directive {
  std::string name;
  Loc loc;
  std::vector<Argument> args;
};

struct InputValueDef {
  std::string name;
  Loc loc;
  TypeRef type;
  bool has_default = false;
  Value default_value;
  std::vector<Directive> directives;
};

struct FieldDef {
  std::string name;
  Loc loc;
  std::vector<InputValueDef> args;
  TypeRef type;
  std::vector<Directive> directives;
};

struct EnumValueDef {
  std::string name;
  Loc loc;
  std::vector<Directive> directives;
};

enum class TypeKind { kScalar, kObject, kInterface, kUnion, kEnum, kInputObject };

// "OBJECT", "INPUT_OBJECT", ... as introspection names the kinds.
const char* KindName(TypeKind kind);
// "object type", "input object type", ... for messages.
const char* KindWords(TypeKind kind);

// A type definition or extension. Only the members of its kind are used.
struct TypeDef {
  TypeKind kind = TypeKind::kScalar;
  bool extension = false;
  bool builtin = false;  // defined by the standard prelude
  std::string name;
  Loc loc;
  std::vector<NamedRef> interfaces;     // objects and interfaces
  std::vector<Directive> directives;
  std::vector<FieldDef> fields;         // objects and interfaces
  std::vector<InputValueDef> input_fields;
  std::vector<EnumValueDef> values;
  std::vector<NamedRef> members;        // unions
};

struct OperationTypeDef {
  std::string operation;  // query, mutation or subscription
  Loc loc;
  NamedRef type;
};

struct SchemaDef {
  bool extension = false;
  Loc loc;
  std::vector<Directive> directives;
  std::vector<OperationTypeDef> operations;
};

struct DirectiveDef {
  std::string name;
  Loc loc;
  std::vector<InputValueDef> args;
  bool repeatable = false;
  bool builtin = false;
  std::vector<NamedRef> locations;
};

struct Document {
  std::vector<TypeDef> types;  // definitions and extensions, in source order
  std::vector<SchemaDef> schemas;
  std::vector<DirectiveDef> directives;
};

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_AST_H_
