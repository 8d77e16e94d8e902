/*
 * Checks a built schema against rules of the type system and leaves the problem that stands
 * earliest in the source. A Validator first indexes which types can stand for an interface or
 * union, then goes through the root types, the types, the directives and the cycles among input
 * objects. It visits definitions in name order, so checking goes on after a finding, and
 * NoteProblem picks by position. The indexes for directives and field arguments are filled on
 * first use and hold addresses and views into the schema, which must not change until the run is
 * over.
 */
#include "validate.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quarn::graphql {
namespace {

std::string Q(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A single underscore is allowed: "_id" passes, "__id" does not.
bool Reserved(std::string_view name) { return name.size() >= 2 && name.substr(0, 2) == "__"; }

bool IsInputKind(TypeKind k) {
  return k == TypeKind::kScalar || k == TypeKind::kEnum || k == TypeKind::kInputObject;
}
bool IsOutputKind(TypeKind k) { return k != TypeKind::kInputObject; }

// Of "x: Int!", "x: Int! = 1" and "x: Int" only the first must be given by the caller.
bool IsRequired(const InputValueDef& v) { return v.type.NonNull() && !v.has_default; }

bool HasDirective(const std::vector<Directive>& ds, std::string_view name) {
  return std::any_of(ds.begin(), ds.end(), [&](const Directive& d) { return d.name == name; });
}

class Validator {
 public:
  Validator(const Schema& schema, std::optional<Problem>* first) : s_(schema), first_(*first) {
    for (const auto& [name, t] : s_.types) {
      // Names under implements are stored here without a look at what they refer to;
      // CheckInterfaces reports the unknown and unfit ones.
      for (const NamedRef& i : t.interfaces) possible_.insert(Pair(i.name, name));
      for (const NamedRef& m : t.members) {
        const TypeDef* member = s_.Find(m.name);
        // Members that are not object types are not entered for the union; CheckUnion reports
        // them.
        if (member && member->kind == TypeKind::kObject) possible_.insert(Pair(name, m.name));
      }
    }
  }

  // Definitions from the prelude are skipped, so a restated standard scalar, whose prelude entry
  // stays, is not checked either. The order of the steps matters only for problems at the same
  // position, where the one noted first is kept.
  void Run(const RootSyntax& roots) {
    CheckRoots(roots);
    for (const auto& [name, t] : s_.types) {
      if (!t.builtin) ValidateType(t);
    }
    for (const auto& [name, d] : s_.directives) {
      if (!d.builtin) ValidateDirectiveDef(d);
    }
    CheckInputCycles();
  }

 private:
  void Report(Loc loc, std::string message) { NoteProblem(&first_, loc, std::move(message)); }

  void ReportReserved(Loc loc, const std::string& what, const std::string& name) {
    Report(loc, "the " + what + " name " + Q(name) +
                    " must not begin with \"__\", which is reserved for introspection");
  }

  void CheckRoot(const std::string& operation, const TypeDef& t, Loc loc) {
    if (t.kind != TypeKind::kObject) {
      Report(loc, "the " + operation + " root type must be an object type, but " + Q(t.name) + " is " +
                      KindWithArticle(t.kind));
    }
  }

  void CheckRoots(const RootSyntax& roots) {
    std::unordered_set<std::string> written;
    for (const OperationTypeDef& op : roots.operations) {
      written.insert(op.operation);
      if (const TypeDef* t = CheckKnown(op.type.name, op.type.loc)) CheckRoot(op.operation, *t, op.type.loc);
    }
    if (!roots.defined) {
      // Roots found by their default names must be object types too.
      for (auto [op, name] : {std::pair{"query", &s_.query_type}, {"mutation", &s_.mutation_type},
                              {"subscription", &s_.subscription_type}}) {
        const TypeDef* t = s_.Find(*name);
        // A root set by a schema extension was tested above at the place where it is written.
        // Testing it again would move the problem to the type's own position whenever that comes
        // earlier.
        if (!written.count(op) && t) CheckRoot(op, *t, t->loc);
      }
    }
    CheckDirectives(roots.directives, "SCHEMA");
    // A root naming an unknown type still leaves the name set, so that case is not reported a
    // second time here.
    if (s_.query_type.empty()) {
      Report(roots.definition,
             "the schema has no query root type: define a type named Query or name one in a schema definition");
    }
  }

  // The named type, or null after reporting it unknown.
  const TypeDef* CheckKnown(const std::string& name, Loc loc) {
    if (const TypeDef* t = s_.Find(name)) return t;
    Report(loc, "unknown type " + Q(name));
    return nullptr;
  }

  // The one rule for a value by itself is that an object names each field once, at every depth.
  // The recursion goes as deep as the value is nested, so it relies on the parser's nesting limit.
  void CheckValue(const Value& v) {
    if (v.kind == Value::Kind::kList) {
      for (const Value& item : v.items) CheckValue(item);
    } else if (v.kind == Value::Kind::kObject) {
      std::unordered_set<std::string_view> names;
      for (size_t i = 0; i < v.fields.size(); ++i) {
        if (!names.insert(v.fields[i].first).second) {
          Report(v.field_locs[i], "the input field " + Q(v.fields[i].first) + " is given more than once");
        }
        CheckValue(v.fields[i].second);
      }
    }
  }

  void CheckDirectives(const std::vector<Directive>& ds, std::string_view location) {
    if (ds.empty()) return;
    // Repeats are counted per annotated element after extensions are merged: "type User @key" with
    // "extend type User @key" uses @key twice.
    std::unordered_set<std::string_view> used;
    for (const Directive& d : ds) {
      const auto shown = [&] { return Q("@" + d.name); };
      const auto it = s_.directives.find(d.name);
      if (it == s_.directives.end()) {
        Report(d.loc, "unknown directive " + shown());
        continue;
      }
      const DirectiveDef& def = it->second;
      const DirectiveIndex& index = IndexOf(def);
      if (!index.locations.count(location)) {
        Report(d.loc, "the directive " + shown() + " cannot be used at " + std::string(location) +
                          "; it is allowed only at " + LocationList(def));
      }
      if (!used.insert(d.name).second && !def.repeatable) {
        Report(d.loc, "the directive " + shown() + " can be used only once here because it is not repeatable");
      }
      std::unordered_set<std::string_view> given;
      for (const Argument& a : d.args) {
        if (!given.insert(a.name).second) {
          Report(a.loc, "the argument " + Q(a.name) + " is given more than once");
        }
        // Done before the look-up by name, so a value given to an unknown argument is checked too.
        CheckValue(a.value);
        const auto arg = index.args.find(a.name);
        if (arg == index.args.end()) {
          Report(a.loc, "the directive " + shown() + " has no argument named " + Q(a.name));
          continue;
        }
        // The values of the standard directives take effect in the schema
        // (deprecation reasons, the URLs of @specifiedBy), so they must
        // fit their types; those of a schema's own directives are left to
        // whatever reads them, as servers do.
        if (!def.builtin) continue;
        const std::string problem = ValueProblem(a.value, arg->second->type);
        if (!problem.empty()) {
          Report(a.value.loc, "the argument " + Q(a.name) + " of " + shown() + " has an invalid value: " + problem);
        }
      }
      // The first missing argument is enough, and keeps the work bounded.
      for (const InputValueDef* v : index.required) {
        if (!given.count(v->name)) {
          Report(d.loc, "the directive " + shown() + " requires the argument " + Q(v->name) + " of type " +
                            TypeText(v->type));
          break;
        }
      }
    }
  }

  static std::string Shown(const Value& v) {
    switch (v.kind) {
      case Value::Kind::kString: return "the string " + Q(v.text);
      case Value::Kind::kList: return "a list";
      case Value::Kind::kObject: return "an object";
      case Value::Kind::kNull: return "null";
      case Value::Kind::kEnum: return "the enum value " + v.text;
      default: return v.text;
    }
  }

  // Why a literal does not fit the type of a standard directive's argument
  // (String or Boolean, possibly non-null), or "" when it fits.
  std::string ValueProblem(const Value& v, const TypeRef& type) const {
    auto expected = [&] { return "expected a value of type " + TypeText(type) + " but found " + Shown(v); };
    const Value::Kind k = v.kind;
    // Null fits every type that is nullable. It counts as given in CheckDirectives, so for a
    // non-null argument of a standard directive it is reported here.
    if (k == Value::Kind::kNull) return type.NonNull() ? expected() : "";
    // Stays true for types other than String and Boolean, whose literals are not examined.
    bool ok = true;
    if (type.name == "String") ok = k == Value::Kind::kString;
    if (type.name == "Boolean") ok = k == Value::Kind::kBoolean;
    return ok ? "" : expected();
  }

  // "A, B and C", each location once however often the definition lists it.
  static std::string LocationList(const DirectiveDef& def) {
    std::vector<std::string_view> names;
    for (const NamedRef& l : def.locations) {
      // The scan covers distinct names only, so 50000 entries that repeat two locations cost at
      // most two comparisons each.
      if (std::find(names.begin(), names.end(), l.name) == names.end()) names.push_back(l.name);
    }
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
      // For three names the second gets ", " and the last " and ", giving "A, B and C"; with two
      // names only " and " is used.
      if (i) out += i + 1 == names.size() ? " and " : ", ";
      out += names[i];
    }
    return out;
  }

  // Checks the type a field, argument or input field refers to; what()
  // names that field for a message, and is called only for one.
  template <class What>
  void CheckTypeRef(const TypeRef& ref, bool input, const What& what) {
    // Only the named type at the core counts, so "[User!]!" is judged as User.
    const TypeDef* t = CheckKnown(ref.name, ref.loc);
    if (!t) return;
    if (input && !IsInputKind(t->kind)) {
      Report(ref.loc, "the type of " + what() + " must be an input type (a scalar, enum or input object), but " +
                          Q(t->name) + " is " + KindWithArticle(t->kind));
    } else if (!input && !IsOutputKind(t->kind)) {
      Report(ref.loc, "the type of " + what() + " must be an output type, but " + Q(t->name) +
                          " is an input object type");
    }
  }

  // owner() names the field, directive or input object for messages.
  template <class Owner>
  void CheckInputValues(const std::vector<InputValueDef>& values, const Owner& owner, bool args,
                        std::string_view location) {
    if (values.empty()) return;
    std::unordered_set<std::string_view> names;
    const std::string noun = args ? "argument" : "input field";
    for (const InputValueDef& v : values) {
      // For owner "Query.a" and argument "x" this gives "Query.a(x:)"; for input object "User" and
      // field "name" it gives "User.name". It is a lambda so that the string is built only for a
      // message.
      const auto what = [&] { return args ? owner() + "(" + v.name + ":)" : owner() + "." + v.name; };
      if (Reserved(v.name)) ReportReserved(v.loc, noun, v.name);
      if (!names.insert(v.name).second) {
        Report(v.loc, "the " + noun + " " + Q(what()) + " is defined more than once");
      }
      CheckTypeRef(v.type, /*input=*/true, [&] { return noun + " " + Q(what()); });
      if (v.has_default) CheckValue(v.default_value);
      CheckDirectives(v.directives, location);
      // Callers cannot stop passing a required value, so deprecating it would leave them no way to
      // comply. "x: Int! @deprecated" is reported, "x: Int! = 1 @deprecated" is not.
      if (IsRequired(v) && HasDirective(v.directives, "deprecated")) {
        Report(v.loc, "the required " + noun + " " + Q(what()) +
                          " cannot be deprecated; make it optional or give it a default value first");
      }
    }
  }

  void ValidateDirectiveDef(const DirectiveDef& d) {
    if (Reserved(d.name)) ReportReserved(d.loc, "directive", "@" + d.name);
    CheckInputValues(d.args, [&] { return "@" + d.name; }, /*args=*/true, "ARGUMENT_DEFINITION");
  }

  void ValidateType(const TypeDef& t) {
    if (Reserved(t.name)) ReportReserved(t.loc, "type", t.name);
    // The location strings are compared with the names written in directive definitions, so their
    // spelling has to be that of the schema language.
    switch (t.kind) {
      case TypeKind::kScalar:
        CheckDirectives(t.directives, "SCALAR");
        break;
      case TypeKind::kObject:
      case TypeKind::kInterface:
        CheckDirectives(t.directives, t.kind == TypeKind::kObject ? "OBJECT" : "INTERFACE");
        CheckFields(t);
        CheckInterfaces(t);
        break;
      case TypeKind::kUnion:
        CheckDirectives(t.directives, "UNION");
        CheckUnion(t);
        break;
      case TypeKind::kEnum:
        CheckDirectives(t.directives, "ENUM");
        CheckEnum(t);
        break;
      case TypeKind::kInputObject:
        CheckDirectives(t.directives, "INPUT_OBJECT");
        CheckInputObject(t);
        break;
    }
  }

  void CheckFields(const TypeDef& t) {
    if (t.fields.empty()) {
      Report(t.loc, "the " + std::string(KindWords(t.kind)) + " " + Q(t.name) + " must define at least one field");
    }
    std::unordered_set<std::string_view> names;
    names.reserve(t.fields.size());
    for (const FieldDef& f : t.fields) {
      const auto what = [&] { return t.name + "." + f.name; };
      if (Reserved(f.name)) ReportReserved(f.loc, "field", f.name);
      if (!names.insert(f.name).second) Report(f.loc, "the field " + Q(what()) + " is defined more than once");
      CheckTypeRef(f.type, /*input=*/false, [&] { return "field " + Q(what()); });
      CheckInputValues(f.args, what, /*args=*/true, "ARGUMENT_DEFINITION");
      CheckDirectives(f.directives, "FIELD_DEFINITION");
    }
  }

  // The zero byte cannot occur in a name, so it keeps pairs apart: without it "ab" with "c" and
  // "a" with "bc" would both become "abc".
  static std::string Pair(std::string_view sup, std::string_view sub) {
    std::string key(sup);
    key.push_back('\0');
    key.append(sub);
    return key;
  }

  // Whether the named type sub may stand where the abstract type sup is
  // expected: a member of the union or an implementation of the interface.
  bool IsPossibleType(const std::string& sup, const std::string& sub) const {
    return possible_.count(Pair(sup, sub)) > 0;
  }

  // Covariant field types: sub may be stricter than sup.
  bool IsSubType(const TypeRef& sub, const TypeRef& sup) const {
    // Wrappers run from the outermost inwards: "[Dog!]!" is "![!" around Dog. Against "[Animal]",
    // which is "[", the first "!" of sub is skipped, the brackets match, the second "!" is
    // skipped, and IsPossibleType(Animal, Dog) decides. Every pass of the loop either returns or
    // moves at least one index on, so it ends.
    size_t i = 0, j = 0;
    const std::string& a = sub.wrappers;
    const std::string& b = sup.wrappers;
    while (true) {
      // Settles equal names once the wrappers left are equal, so the final look-up is reached only
      // with different names.
      if (sub.name == sup.name && a.compare(i, std::string::npos, b, j, std::string::npos) == 0) return true;
      const char ca = i < a.size() ? a[i] : 0;
      const char cb = j < b.size() ? b[j] : 0;
      // The test of sup comes first. If a "!" of sub were skipped before it, "Dog!" would lose its
      // mark and fail against "Animal!".
      if (cb == '!') {
        if (ca != '!') return false;
        ++i, ++j;
      } else if (ca == '!') {
        ++i;
      } else if (cb == '[') {
        if (ca != '[') return false;
        ++i, ++j;
      } else if (ca == '[') {
        return false;
      } else {
        return IsPossibleType(sup.name, sub.name);
      }
    }
  }

  // Used for arguments, which are not covariant: "Int!" and "Int" differ in either direction.
  static bool SameType(const TypeRef& a, const TypeRef& b) {
    return a.name == b.name && a.wrappers == b.wrappers;
  }

  void CheckInterfaces(const TypeDef& t) {
    if (t.interfaces.empty()) return;
    std::unordered_set<std::string_view> own;
    // Gathered before the loop, so the order of the list does not matter: with Resource
    // implementing Node, both "implements Resource & Node" and "implements Node & Resource" pass
    // the test for inherited interfaces.
    for (const NamedRef& ref : t.interfaces) own.insert(ref.name);
    const auto fields = ByName(t.fields);
    std::unordered_set<std::string_view> seen;
    for (const NamedRef& ref : t.interfaces) {
      const TypeDef* known = CheckKnown(ref.name, ref.loc);
      if (!known) continue;
      const TypeDef& iface = *known;
      if (iface.kind != TypeKind::kInterface) {
        Report(ref.loc, Q(t.name) + " can implement only interfaces, but " + Q(iface.name) + " is " +
                            KindWithArticle(iface.kind));
        continue;
      }
      if (iface.name == t.name) {
        Report(ref.loc, "the interface " + Q(t.name) + " cannot implement itself");
        continue;
      }
      if (!seen.insert(ref.name).second) {
        Report(ref.loc, Q(t.name) + " implements the interface " + Q(iface.name) + " more than once");
        continue;
      }
      for (const NamedRef& inherited : iface.interfaces) {
        if (inherited.name != t.name && !own.count(inherited.name)) {
          Report(ref.loc, Q(t.name) + " must also implement " + Q(inherited.name) + " because " +
                              Q(iface.name) + " implements it");
          break;
        }
      }
      CheckImplementation(t, fields, iface, ref.loc);
    }
  }

  template <class T>
  static std::unordered_map<std::string_view, const T*> ByName(const std::vector<T>& items) {
    std::unordered_map<std::string_view, const T*> out;
    // emplace keeps the first of two items with the same name; the repeat is left to the checks
    // for duplicates. The pointers lead into the vector, so it must not change while the map is in
    // use.
    for (const T& item : items) out.emplace(item.name, &item);
    return out;
  }

  // The arguments of a field by name, built once per field.
  const std::unordered_map<std::string_view, const InputValueDef*>& ArgsOf(const FieldDef& f) {
    // The address of the field is the key, which works because the schema stays unchanged during
    // the run. An interface with many implementers has its arguments indexed once, and the
    // returned reference survives later insertions since unordered_map does not move its elements.
    auto [it, fresh] = field_args_.try_emplace(&f);
    if (fresh) it->second = ByName(f.args);
    return it->second;
  }

  // One problem per interface field is reported, which keeps the work
  // bounded for hostile schemas with huge argument lists.
  void CheckImplementation(const TypeDef& t, const std::unordered_map<std::string_view, const FieldDef*>& fields,
                           const TypeDef& iface, Loc loc) {
    // The first misfit ends the check of this interface for t. A missing field is placed at the
    // name in the implements list, as it has no position of its own.
    for (const FieldDef& want : iface.fields) {
      const std::string iface_field = iface.name + "." + want.name;
      const auto found = fields.find(want.name);
      if (found == fields.end()) {
        Report(loc, Q(t.name) + " does not provide the field " + Q(iface_field) + " of the interface " +
                        Q(iface.name));
        return;
      }
      const FieldDef* have = found->second;
      const std::string own = t.name + "." + have->name;
      if (!IsSubType(have->type, want.type)) {
        Report(have->type.loc, "the field " + Q(own) + " has type " + TypeText(have->type) +
                                   ", which does not fit the type " + TypeText(want.type) +
                                   " of the interface field " + Q(iface_field));
        return;
      }
      if (!CheckImplementedArgs(*have, want, own, iface_field)) return;
      const auto& wanted = ArgsOf(want);
      for (const InputValueDef& arg : have->args) {
        // Extra arguments are fine if optional. A required one would break callers that know only
        // the interface field and cannot tell that it is needed.
        if (IsRequired(arg) && !wanted.count(arg.name)) {
          Report(arg.loc, "the field " + Q(own) + " has the required argument " + Q(arg.name) +
                              ", which the interface field " + Q(iface_field) + " lacks");
          return;
        }
      }
    }
  }

  // Every argument of the interface field, with the same type; false after
  // reporting the first that is not.
  bool CheckImplementedArgs(const FieldDef& have, const FieldDef& want, const std::string& own,
                            const std::string& iface_field) {
    if (want.args.empty()) return true;
    const auto& mine = ArgsOf(have);
    for (const InputValueDef& arg : want.args) {
      const auto found = mine.find(arg.name);
      if (found == mine.end()) {
        // The field's position stands in for the argument, which is not there to point at.
        Report(have.loc, "the field " + Q(own) + " lacks the argument " + Q(arg.name) +
                             " of the interface field " + Q(iface_field));
        return false;
      }
      if (!SameType(found->second->type, arg.type)) {
        Report(found->second->type.loc, "the argument " + Q(own + "(" + arg.name + ":)") + " has type " +
                                            TypeText(found->second->type) + " but the interface field " +
                                            Q(iface_field) + " declares it as " + TypeText(arg.type));
        return false;
      }
    }
    return true;
  }

  void CheckUnion(const TypeDef& t) {
    if (t.members.empty()) Report(t.loc, "the union " + Q(t.name) + " must have at least one member type");
    std::unordered_set<std::string_view> seen;
    for (const NamedRef& m : t.members) {
      const TypeDef* member = CheckKnown(m.name, m.loc);
      if (!member) continue;
      if (!seen.insert(m.name).second) {
        Report(m.loc, "the union " + Q(t.name) + " includes " + Q(m.name) + " more than once");
        continue;
      }
      if (member->kind != TypeKind::kObject) {
        Report(m.loc, "the union " + Q(t.name) + " can include only object types, but " + Q(m.name) +
                          " is " + KindWithArticle(member->kind));
      }
    }
  }

  void CheckEnum(const TypeDef& t) {
    if (t.values.empty()) Report(t.loc, "the enum " + Q(t.name) + " must define at least one value");
    std::unordered_set<std::string_view> seen;
    for (const EnumValueDef& v : t.values) {
      if (Reserved(v.name)) ReportReserved(v.loc, "enum value", v.name);
      if (!seen.insert(v.name).second) {
        Report(v.loc, "the enum value " + Q(t.name + "." + v.name) + " is defined more than once");
      }
      CheckDirectives(v.directives, "ENUM_VALUE");
    }
  }

  void CheckInputObject(const TypeDef& t) {
    if (t.input_fields.empty()) {
      Report(t.loc, "the input object type " + Q(t.name) + " must define at least one field");
    }
    CheckInputValues(t.input_fields, [&] { return t.name; }, /*args=*/false, "INPUT_FIELD_DEFINITION");
    // A value of such an object sets exactly one field, so each field has to be one that can be
    // left out. A default would fill in a field nobody set.
    if (!HasDirective(t.directives, "oneOf")) return;
    for (const InputValueDef& f : t.input_fields) {
      const std::string what = Q(t.name + "." + f.name);
      if (f.type.NonNull()) {
        Report(f.loc, "the field " + what + " of a @oneOf input object must be nullable");
      }
      if (f.has_default) {
        Report(f.loc, "the field " + what + " of a @oneOf input object cannot have a default value");
      }
    }
  }

  // Input objects must not require themselves through non-null fields, or
  // no finite value could be written. An iterative depth-first search keeps
  // the stack flat however long the chain.
  void CheckInputCycles() {
    // kNew has to stay first: marks[name] creates missing entries with value zero. kOnPath means
    // the type is on the current stack, kDone that no cycle is reachable from it.
    enum class Mark { kNew, kOnPath, kDone };
    std::unordered_map<std::string, Mark> marks;
    auto next_of = [&](const InputValueDef& f) -> const TypeDef* {
      // Only a plain "Filter!" forces a nested value. A nullable field can be null and
      // "[Filter!]!" can be an empty list, so neither one closes a cycle.
      if (f.type.wrappers != "!") return nullptr;
      const TypeDef* t = s_.Find(f.type.name);
      return t && t->kind == TypeKind::kInputObject ? t : nullptr;
    };
    struct Frame {
      const TypeDef* type;
      size_t next_field;
    };
    for (const auto& [name, start] : s_.types) {
      // Types reached from an earlier start are already done, so each type is expanded once and
      // the whole search is linear in the number of fields.
      if (start.kind != TypeKind::kInputObject || start.builtin || marks[name] != Mark::kNew) continue;
      std::vector<Frame> stack{{&start, 0}};
      marks[name] = Mark::kOnPath;
      while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next_field >= top.type->input_fields.size()) {
          marks[top.type->name] = Mark::kDone;
          stack.pop_back();
          continue;
        }
        // The index moves on before the target is pushed, so the search resumes at the next field,
        // and next_field - 1 stays the field being followed, which ReportCycle relies on. top may
        // dangle after the push_back below and is not used past this line.
        const InputValueDef& f = top.type->input_fields[top.next_field++];
        const TypeDef* target = next_of(f);
        if (!target) continue;
        Mark& m = marks[target->name];
        if (m == Mark::kNew) {
          m = Mark::kOnPath;
          stack.push_back({target, 0});
        } else if (m == Mark::kOnPath) {
          // One cycle is enough to explain the problem; reporting every
          // one could take quadratic time on long chains.
          ReportCycle(stack, target);
          return;
        }
      }
    }
  }

  // A template because Frame is local to CheckInputCycles. The target must be on the stack, or the
  // search for it would run past the end.
  template <class Frames>
  void ReportCycle(const Frames& stack, const TypeDef* target) {
    // Types that merely lead into the cycle are skipped. With First, Second and Third on the stack
    // and Third pointing back to Second, from is 1 and the length is 2.
    size_t from = 0;
    while (stack[from].type != target) ++from;
    const size_t length = stack.size() - from;
    const size_t shown = std::min<size_t>(length, 10);
    std::string path;
    for (size_t i = from; i < from + shown; ++i) {
      if (!path.empty()) path += '.';
      path += stack[i].type->input_fields[stack[i].next_field - 1].name;
    }
    if (shown < length) path += "... (" + std::to_string(length) + " fields)";
    const Loc loc = stack[from].type->input_fields[stack[from].next_field - 1].loc;
    Report(loc, "the input object " + Q(target->name) +
                    " refers to itself through a chain of non-null fields (" + path +
                    "), so no value of it could ever be written");
  }

  struct DirectiveIndex {
    std::unordered_set<std::string_view> locations;
    std::unordered_map<std::string_view, const InputValueDef*> args;
    // In the order of the definition, so the missing argument reported is the first one declared.
    std::vector<const InputValueDef*> required;
  };

  const DirectiveIndex& IndexOf(const DirectiveDef& def) {
    // Built at the first use and kept, so a directive applied many times has its lists read once;
    // the views and pointers lead into the definition.
    auto [it, fresh] = directive_index_.try_emplace(&def);
    if (fresh) {
      for (const NamedRef& l : def.locations) it->second.locations.insert(l.name);
      it->second.args = ByName(def.args);
      for (const InputValueDef& v : def.args) {
        if (IsRequired(v)) it->second.required.push_back(&v);
      }
    }
    return it->second;
  }

  const Schema& s_;
  // Belongs to the caller and may already hold a problem from building, which a later position
  // does not replace.
  std::optional<Problem>& first_;
  // "interface or union \0 possible type" for every pair.
  std::unordered_set<std::string> possible_;
  std::unordered_map<const DirectiveDef*, DirectiveIndex> directive_index_;
  std::unordered_map<const FieldDef*, std::unordered_map<std::string_view, const InputValueDef*>> field_args_;
};

}  // namespace

std::string KindWithArticle(TypeKind kind) {
  // "union" starts with a vowel letter but not a vowel sound.
  const bool an = kind == TypeKind::kObject || kind == TypeKind::kInterface ||
                  kind == TypeKind::kEnum || kind == TypeKind::kInputObject;
  return std::string(an ? "an " : "a ") + KindWords(kind);
}

void NoteProblem(std::optional<Problem>* first, Loc loc, std::string message) {
  // Positions compare by line, then by column: 2:12 replaces 3:1 but not 2:5. At equal positions
  // the earlier note stays.
  if (*first && std::pair((*first)->loc.line, (*first)->loc.col) <= std::pair(loc.line, loc.col)) return;
  *first = Problem{loc, std::move(message)};
}

void ValidateSchema(const Schema& schema, const RootSyntax& roots, std::optional<Problem>* first) {
  Validator(schema, first).Run(roots);
}

}  // namespace quarn::graphql
