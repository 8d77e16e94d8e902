/*
 * Builds one checked Schema from the standard prelude and the text of a schema. BuildSchema parses
 * both, hands them to a Builder that fills the type and directive maps, runs validation over the
 * result and adds the introspection fields at the end. A syntax error ends the build at once,
 * while the problems of merging and validation share one slot that keeps the one standing earliest
 * in the source. The prelude has to go in before the document, since a name already in the map is
 * how a clash with a built-in type is noticed.
 */
#include "type_system.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "parser.h"
#include "prelude.h"
#include "validate.h"

namespace quarn::graphql {

const TypeDef* Schema::Find(std::string_view name) const {
  // An unset root has an empty name, so QueryRoot and its siblings give null without a look-up.
  if (name.empty()) return nullptr;
  const auto it = types.find(name);
  return it == types.end() ? nullptr : &it->second;
}

namespace {

std::string Q(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Gathers the prelude and the document into one schema: definitions by
// name, extensions merged into what they extend, root types chosen. The
// problems it meets (duplicates, extensions of nothing) are noted like
// those of validation.
class Builder {
 public:
  explicit Builder(Schema* schema) : s_(*schema) {}

  std::optional<Problem> first_problem;

  void AddPrelude(Document doc) {
    for (TypeDef& t : doc.types) {
      t.builtin = true;
      std::string name = t.name;
      s_.types.emplace(std::move(name), std::move(t));
    }
    for (DirectiveDef& d : doc.directives) {
      d.builtin = true;
      std::string name = d.name;
      s_.directives.emplace(std::move(name), std::move(d));
    }
  }

  void AddDocument(Document doc) {
    // Extensions wait as pointers into doc.types, which keeps its size during this call, until
    // every definition is in the map. An extension may therefore stand before the type it extends.
    std::vector<TypeDef*> extensions;
    for (TypeDef& t : doc.types) {
      if (t.extension) {
        extensions.push_back(&t);
      } else {
        AddType(std::move(t));
      }
    }
    std::unordered_set<std::string> user_directives;
    for (DirectiveDef& d : doc.directives) {
      if (!user_directives.insert(d.name).second) {
        Report(d.loc, "there can be only one directive named " + Q("@" + d.name));
        continue;
      }
      // A schema may restate a standard directive; its own definition wins.
      std::string name = d.name;
      s_.directives.insert_or_assign(std::move(name), std::move(d));
    }
    for (TypeDef* ext : extensions) Extend(std::move(*ext));
    // Runs last because default roots are looked up among the types; the entries are copied into
    // roots, as doc ends with this call.
    Roots(doc.schemas);
  }

  // The root operation entries as written, for validation.
  RootSyntax roots;

  // Has to follow validation, which would report the names of these fields as reserved.
  void AddIntrospectionFields() {
    auto it = s_.types.find(s_.query_type);
    if (it == s_.types.end()) return;
    FieldDef schema_field;
    schema_field.name = "__schema";
    schema_field.type = TypeRef{"__Schema", "!", {}};
    FieldDef type_field;
    type_field.name = "__type";
    type_field.type = TypeRef{"__Type", "", {}};
    InputValueDef name_arg;
    name_arg.name = "name";
    name_arg.type = TypeRef{"String", "!", {}};
    type_field.args.push_back(std::move(name_arg));
    it->second.fields.push_back(std::move(schema_field));
    it->second.fields.push_back(std::move(type_field));
  }

 private:
  void Report(Loc loc, std::string message) { NoteProblem(&first_problem, loc, std::move(message)); }

  void AddType(TypeDef t) {
    // user_types_ tells a name repeated in the source from one the prelude holds: of two "scalar
    // String" lines the first passes quietly and the second is a duplicate.
    if (!user_types_.insert(t.name).second) {
      Report(t.loc, "there can be only one type named " + Q(t.name));
      return;
    }
    const auto it = s_.types.find(t.name);
    if (it != s_.types.end()) {
      // Restating a standard scalar is harmless: the standard one stays.
      if (!(it->second.kind == TypeKind::kScalar && t.kind == TypeKind::kScalar)) {
        Report(t.loc, Q(t.name) + " is a built-in type and cannot be redefined");
      }
      return;
    }
    std::string name = t.name;
    s_.types.emplace(std::move(name), std::move(t));
  }

  void Extend(TypeDef ext) {
    const auto it = s_.types.find(ext.name);
    if (it == s_.types.end()) {
      Report(ext.loc, "cannot extend type " + Q(ext.name) + " because it is not defined");
      return;
    }
    TypeDef& t = it->second;
    if (t.builtin) {
      Report(ext.loc, "cannot extend the built-in type " + Q(ext.name));
      return;
    }
    if (t.kind != ext.kind) {
      Report(ext.loc, "cannot extend " + Q(ext.name) + " as " + KindWithArticle(ext.kind) + ": it is " +
                          KindWithArticle(t.kind));
      return;
    }
    auto append = [](auto& to, auto& from) {
      to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    };
    // Extension entries go after those already there, in source order. Names that now occur twice
    // are left in the lists for validation to report.
    append(t.interfaces, ext.interfaces);
    append(t.directives, ext.directives);
    append(t.fields, ext.fields);
    append(t.input_fields, ext.input_fields);
    append(t.values, ext.values);
    append(t.members, ext.members);
  }

  void Roots(const std::vector<SchemaDef>& schemas) {
    const SchemaDef* definition = nullptr;
    for (const SchemaDef& sd : schemas) {
      if (sd.extension) continue;
      if (definition) {
        Report(sd.loc, "there can be only one schema definition");
        continue;
      }
      definition = &sd;
    }
    roots.defined = definition != nullptr;
    // Without a schema definition, a missing query root is reported at the start of the source.
    roots.definition = definition ? definition->loc : Loc{1, 1};
    if (!definition) {
      for (auto [name, slot] : {std::pair{"Query", &s_.query_type}, {"Mutation", &s_.mutation_type},
                                {"Subscription", &s_.subscription_type}}) {
        // Default names count only when no schema definition is written: with "schema { query:
        // Query }" a type named Mutation is no root. The kind of the type is checked later, in
        // validation.
        if (s_.types.count(name)) *slot = name;
      }
    }
    // Shared by the definition and its extensions, so a root set in both is reported. Default
    // names are not entered, so "extend schema { query: Root }" replaces a default Query root.
    std::unordered_set<std::string> seen;
    auto take = [&](const SchemaDef& sd) {
      for (const OperationTypeDef& op : sd.operations) {
        if (!seen.insert(op.operation).second) {
          Report(op.loc, "the " + op.operation + " root type is set more than once");
          continue;
        }
        std::string& slot = op.operation == "query" ? s_.query_type
                            : op.operation == "mutation" ? s_.mutation_type
                                                         : s_.subscription_type;
        slot = op.type.name;
        roots.operations.push_back(op);
      }
      roots.directives.insert(roots.directives.end(), sd.directives.begin(), sd.directives.end());
    };
    if (definition) take(*definition);
    for (const SchemaDef& sd : schemas) {
      if (sd.extension) take(sd);
    }
  }

  Schema& s_;
  std::unordered_set<std::string> user_types_;
};

}  // namespace

Result<Schema> BuildSchema(std::string_view source, std::string_view source_name) {
  const std::string name = source_name.empty() ? "input" : std::string(source_name);
  auto fail = [&](Loc loc, const std::string& message) {
    return Fail(name + ":" + std::to_string(loc.line) + ":" + std::to_string(loc.col) + ": " + message);
  };
  Document prelude, doc;
  SyntaxError error;
  if (!ParseDocument(PreludeSource(), &prelude, &error)) {
    return Fail("the built-in prelude does not parse: " + error.message);
  }
  if (!ParseDocument(source, &doc, &error)) return fail(error.loc, error.message);

  Schema schema;
  Builder builder(&schema);
  builder.AddPrelude(std::move(prelude));
  builder.AddDocument(std::move(doc));
  // Runs even when the builder has noted a problem, since validation may find one that stands
  // earlier in the source.
  ValidateSchema(schema, builder.roots, &builder.first_problem);
  if (builder.first_problem) return fail(builder.first_problem->loc, builder.first_problem->message);
  builder.AddIntrospectionFields();
  return schema;
}

}  // namespace quarn::graphql
