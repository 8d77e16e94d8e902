#include "extract.h"

#include <algorithm>

#include <re2/re2.h>

#include "quarn/concept_path.h"
#include "quarn/profile.h"
#include "quarn/text.h"

namespace quarn::graphql {
namespace {

const std::set<std::string>& BuiltinScalars() {
  static const std::set<std::string> kNames{"String", "Int", "Float", "Boolean", "ID"};
  return kNames;
}

const RE2& SlugRE() {
  static const RE2 kRE("[^a-z0-9]+");
  return kRE;
}

// Characters of names and type texts that a table cell shows as they are.
bool IsPlainCellChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '!' || c == '[' || c == ']';
}

// Appends SanitizeCell(text), which leaves the names of the language alone.
void AppendCell(std::string& out, std::string_view text) {
  if (std::all_of(text.begin(), text.end(), IsPlainCellChar)) {
    out += text;
  } else {
    out += SanitizeCell(text);
  }
}

// Required depends on the outermost wrapper alone: [Post]! gives yes, while [Post!] gives no,
// since the list itself may be null.
void AppendRow(std::string& out, std::string_view name, const TypeRef& type) {
  out += "| ";
  AppendCell(out, name);
  out += " | ";
  AppendCell(out, TypeText(type));
  out += type.NonNull() ? " | yes |\n" : " | no |\n";
}

constexpr std::string_view kTableHead = "| Name | Type | Required |\n| --- | --- | --- |\n";

bool Reserved(std::string_view name) { return name.substr(0, 2) == "__"; }

void AddLink(std::vector<std::string>& links, const std::string& name, const std::set<std::string>& names) {
  if (names.count(name)) links.push_back(ConceptRel("types", name));
}

// std::unique drops only adjacent duplicates, so the sort must come first; it also makes the link
// order independent of field order.
void Finish(std::vector<std::string>& links) {
  std::sort(links.begin(), links.end());
  links.erase(std::unique(links.begin(), links.end()), links.end());
}

}  // namespace

// The list and non-null marks are kept apart in wrappers, so [Post!]! yields Post with nothing to
// strip.
std::string underlying(const TypeRef& type) { return type.name; }

std::string ConceptRel(std::string_view folder, std::string_view name) {
  std::string rel(folder);
  rel += '/';
  rel += name;
  return FitConceptId(rel);
}

// For example, "_getUser_byId_" is lowercased, each run outside a-z and 0-9 becomes one dash,
// giving "-getuser-byid-", and the end dashes are cut to leave "getuser-byid". Text with no letter
// or digit of that range gives an empty string.
std::string slugify(std::string_view text) {
  std::string s = ToLowerAscii(TrimSpace(text));
  // Most names need no replacing: they hold nothing that slugRE matches.
  if (std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); })) {
    return s;
  }
  RE2::GlobalReplace(&s, SlugRE(), "-");
  const size_t b = s.find_first_not_of('-');
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of('-');
  return s.substr(b, e - b + 1);
}

std::string sanitizeLine(std::string_view text) {
  return std::string(TrimSpace(ReplaceAll(text, "\n", " ")));
}

std::string refName(std::string_view rel) {
  const size_t slash = rel.rfind('/');
  return std::string(slash == std::string_view::npos ? rel : rel.substr(slash + 1));
}

std::string KindWord(std::string_view typ) {
  if (typ.substr(0, 8) == "GraphQL ") typ.remove_prefix(8);
  return ToLowerAscii(typ);
}

std::string placeholderFor(const Concept& c) { return "GraphQL " + KindWord(c.typ) + " " + c.title; }

Concept typeConcept(const TypeDef& type, const std::set<std::string>& names) {
  Concept c;
  c.rel = ConceptRel("types", type.name);
  c.typ = "GraphQL Type";
  c.title = type.name;
  switch (type.kind) {
    case TypeKind::kEnum:
      c.body = "# Values\n\n";
      for (const EnumValueDef& v : type.values) {
        c.body += "- ";
        c.body += sanitizeLine(v.name);
        c.body += '\n';
      }
      break;
    case TypeKind::kUnion:
      c.body = "# Members\n\n";
      for (const NamedRef& m : type.members) {
        c.body += "- ";
        c.body += sanitizeLine(m.name);
        c.body += '\n';
        AddLink(c.links, m.name, names);
      }
      break;
    case TypeKind::kObject:
    case TypeKind::kInterface:
      c.body = "# Columns\n\n";
      c.body += kTableHead;
      for (const FieldDef& f : type.fields) {
        if (Reserved(f.name)) continue;
        AppendRow(c.body, f.name, f.type);
        AddLink(c.links, underlying(f.type), names);
      }
      break;
    case TypeKind::kInputObject:
      c.body = "# Columns\n\n";
      c.body += kTableHead;
      for (const InputValueDef& f : type.input_fields) {
        if (Reserved(f.name)) continue;
        AppendRow(c.body, f.name, f.type);
        AddLink(c.links, underlying(f.type), names);
      }
      break;
    case TypeKind::kScalar:
      break;
  }
  Finish(c.links);
  return c;
}

std::vector<Concept> operationConcepts(const TypeDef* root, std::string_view typ, std::string_view folder,
                                       const std::set<std::string>& names) {
  std::vector<Concept> out;
  if (!root) return out;
  std::vector<const FieldDef*> fields;
  for (const FieldDef& f : root->fields) {
    if (!Reserved(f.name)) fields.push_back(&f);
  }
  std::stable_sort(fields.begin(), fields.end(),
                   [](const FieldDef* a, const FieldDef* b) { return a->name < b->name; });
  for (const FieldDef* f : fields) {
    Concept c;
    c.rel = ConceptRel(folder, slugify(f->name));
    c.typ = std::string(typ);
    c.title = f->name;
    c.body = "# " + f->name + "\n\nReturns `" + TypeText(f->type) + "`.\n";
    AddLink(c.links, underlying(f->type), names);
    if (!f->args.empty()) {
      c.body += "\n## Arguments\n\n";
      c.body += kTableHead;
      for (const InputValueDef& a : f->args) {
        AppendRow(c.body, a.name, a.type);
        AddLink(c.links, underlying(a.type), names);
      }
    }
    Finish(c.links);
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<Concept> extractConcepts(const Schema& schema) {
  // Root types are left out of the type concepts because their fields become operation concepts
  // below.
  std::set<std::string> roots;
  for (const TypeDef* r : {schema.QueryRoot(), schema.MutationRoot(), schema.SubscriptionRoot()}) {
    if (r) roots.insert(r->name);
  }
  std::set<std::string> names;
  for (const auto& [name, t] : schema.types) {
    if (t.builtin || Reserved(name) || BuiltinScalars().count(name) || roots.count(name)) continue;
    switch (t.kind) {
      case TypeKind::kObject:
      case TypeKind::kInterface:
      case TypeKind::kInputObject:
      case TypeKind::kEnum:
      case TypeKind::kUnion:
        names.insert(name);
        break;
      case TypeKind::kScalar:
        break;
    }
  }
  std::vector<Concept> out;
  // This loop must wait until names is complete, or links to types later in the order would be
  // lost. The set also puts the type concepts in name order, ahead of the queries, mutations and
  // subscriptions.
  for (const std::string& name : names) out.push_back(typeConcept(*schema.Find(name), names));
  for (auto [root, typ, folder] : {std::tuple{schema.QueryRoot(), "GraphQL Query", "queries"},
                                   {schema.MutationRoot(), "GraphQL Mutation", "mutations"},
                                   {schema.SubscriptionRoot(), "GraphQL Subscription", "subscriptions"}}) {
    for (Concept& c : operationConcepts(root, typ, folder, names)) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace quarn::graphql
