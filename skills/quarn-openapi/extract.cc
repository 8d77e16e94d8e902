#include "extract.h"

#include <algorithm>

#include <re2/re2.h>

#include "quarn/concept_path.h"
#include "quarn/text.h"
#include "quarn/utf8.h"

namespace quarn::openapi {

namespace {

const RE2& SlugRE() {
  static const RE2 re("[^a-z0-9]+");
  return re;
}

void AddLink(std::vector<std::string>& links, const std::string& name) {
  links.push_back(SchemaRel(name));
}

void Normalize(std::vector<std::string>& links) {
  std::sort(links.begin(), links.end());
  links.erase(std::unique(links.begin(), links.end()), links.end());
}

// The name of a schema that is a direct reference, else empty.
std::string DirectRefName(const std::optional<SchemaRef>& ref) {
  if (!ref) return {};
  return refName(ref->ref);
}

// The Schema cell of a response: the first media type, in byte order,
// whose schema is a direct reference.
std::string ResponseSchemaName(const ResponseRef& ref) {
  if (!ref.value) return {};
  for (const auto& [type, media] : ref.value->content) {
    std::string name = DirectRefName(media.schema);
    if (!name.empty()) return name;
  }
  return {};
}

}  // namespace

std::string SchemaRel(std::string_view name) { return FitConceptId("schemas/" + std::string(name)); }

std::string EndpointRel(std::string_view slug) {
  return FitConceptId("endpoints/" + std::string(slug));
}

std::string refName(std::string_view ref) {
  const size_t slash = ref.rfind('/');
  if (slash == std::string_view::npos) return std::string(ref);
  return std::string(ref.substr(slash + 1));
}

std::string propRefName(const SchemaRef* ref) {
  if (!ref) return {};
  if (std::string name = refName(ref->ref); !name.empty()) return name;
  if (ref->value && ref->value->items) return refName(ref->value->items->ref);
  return {};
}

std::string schemaTypeString(const SchemaRef* ref) {
  // Array items nest as deep as the document does; a cycle of items can
  // only arise through references without a name, which end the text.
  std::vector<const Schema*> seen;
  std::string prefix, suffix;
  while (true) {
    if (!ref) return prefix + suffix;
    if (std::string name = refName(ref->ref); !name.empty()) return prefix + name + suffix;
    if (!ref->value) return prefix + suffix;
    const Schema& schema = *ref->value;
    if (schema.types.empty()) return prefix + "object" + suffix;
    std::string joined = Join(schema.types, "|");
    if (joined != "array" || !schema.items ||
        std::find(seen.begin(), seen.end(), &schema) != seen.end()) {
      return prefix + joined + suffix;
    }
    seen.push_back(&schema);
    prefix += "array<";
    suffix += ">";
    ref = &*schema.items;
  }
}

std::string slugify(std::string_view text) {
  std::string s = ToLowerTowardAscii(TrimSpace(text));
  RE2::GlobalReplace(&s, SlugRE(), "-");
  const size_t begin = s.find_first_not_of('-');
  if (begin == std::string::npos) return {};
  const size_t end = s.find_last_not_of('-');
  return s.substr(begin, end - begin + 1);
}

std::string sanitize(std::string_view text) {
  std::string s = ReplaceAll(text, "|", "\\|");
  std::replace(s.begin(), s.end(), '\n', ' ');
  return std::string(TrimSpace(s));
}

Concept schemaConcept(const std::string& name, const SchemaRef& ref) {
  Concept c;
  c.rel = SchemaRel(name);
  c.typ = "Schema";
  c.title = name;
  c.body = "# Columns\n\n| Name | Type | Required |\n| --- | --- | --- |\n";
  if (ref.value) {
    const Schema& schema = *ref.value;
    for (const auto& [prop, prop_ref] : schema.properties) {
      const bool required =
          std::find(schema.required.begin(), schema.required.end(), prop) != schema.required.end();
      c.body += "| " + sanitize(prop) + " | " + sanitize(schemaTypeString(&prop_ref)) + " | " +
                (required ? "yes" : "no") + " |\n";
      if (std::string target = propRefName(&prop_ref); !target.empty()) AddLink(c.links, target);
    }
  }
  Normalize(c.links);
  return c;
}

Concept endpointConcept(std::string_view method, std::string_view path, const Operation& op,
                        const std::set<std::string>& schema_names) {
  const std::string upper = [&] {
    std::string m(method);
    for (char& ch : m) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - ('a' - 'A'));
    }
    return m;
  }();
  Concept c;
  std::string slug = slugify(op.operation_id);
  if (slug.empty()) slug = slugify(std::string(method) + "-" + std::string(path));
  c.rel = EndpointRel(slug);
  c.typ = "API Endpoint";
  c.title = upper + " " + std::string(path);

  auto link = [&](const std::string& name) {
    if (!name.empty() && schema_names.count(name)) AddLink(c.links, name);
  };

  c.body = "# " + c.title + "\n\n";
  if (!op.summary.empty()) c.body += op.summary + "\n\n";
  if (!op.parameters.empty()) {
    c.body += "## Parameters\n\n| Name | In | Type | Required |\n| --- | --- | --- | --- |\n";
    for (const ParameterRef& ref : op.parameters) {
      if (!ref.value) continue;
      const Parameter& p = *ref.value;
      const SchemaRef* schema = p.schema ? &*p.schema : nullptr;
      c.body += "| " + sanitize(p.name) + " | " + sanitize(p.in) + " | " +
                sanitize(schemaTypeString(schema)) + " | " + (p.required ? "yes" : "no") + " |\n";
      link(DirectRefName(p.schema));
    }
    c.body += "\n";
  }
  if (op.request_body && op.request_body->value) {
    for (const auto& [type, media] : op.request_body->value->content) link(DirectRefName(media.schema));
  }
  if (op.responses) {
    c.body += "## Responses\n\n| Status | Schema |\n| --- | --- |\n";
    for (const auto& [code, ref] : *op.responses) {
      const std::string name = ResponseSchemaName(ref);
      c.body += "| " + sanitize(code) + " | " + sanitize(name) + " |\n";
      link(name);
    }
    c.body += "\n";
  }
  Normalize(c.links);
  return c;
}

std::vector<Concept> extractConcepts(const Document& doc) {
  std::set<std::string> names;
  for (const auto& [name, ref] : doc.schemas) names.insert(name);
  std::vector<Concept> out;
  out.reserve(doc.schemas.size());
  for (const auto& [name, ref] : doc.schemas) out.push_back(schemaConcept(name, ref));
  for (const auto& [path, item] : doc.paths) {
    for (const auto& [method, op] : item.operations) {
      out.push_back(endpointConcept(method, path, op, names));
    }
  }
  return out;
}

}  // namespace quarn::openapi
