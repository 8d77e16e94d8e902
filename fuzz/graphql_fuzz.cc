// The GraphQL schema loader and validator on any text: a schema is built or
// one positioned error comes back; a built schema gives concept records
// with distinct, well-formed paths and sorted, unique links to other
// concepts, whose documents the writer writes so that they read back whole.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "extract.h"
#include "fuzz_check.h"
#include "quarn/concept_doc.h"
#include "quarn/emission.h"
#include "type_system.h"

namespace {

using quarn::fuzz::Escaped;

void CheckConceptRoundTrip(const quarn::Concept& c) {
  quarn::ConceptDoc doc = quarn::MakeFreshDoc(c.typ, c.title, "GraphQL " + c.title, "graphql:///s.graphql#/" + c.rel,
                                              {"graphql"}, "2024-05-01T10:00:00Z", c.body);
  quarn::Result<std::string> text = quarn::RenderConceptDoc(doc);
  FUZZ_CHECK(text.has_value(), text.error().message);
  quarn::Result<quarn::ConceptDoc> back = quarn::ParseConceptDoc(*text);
  FUZZ_CHECK(back.has_value() && *back == doc, Escaped(*text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  quarn::Result<quarn::graphql::Schema> schema = quarn::graphql::BuildSchema(source, "s.graphql");
  if (!schema) {
    FUZZ_CHECK(schema.error().message.starts_with("s.graphql:"), schema.error().message);
    return 0;
  }
  std::vector<quarn::Concept> concepts = quarn::graphql::extractConcepts(*schema);
  std::set<std::string> rels;
  for (const quarn::Concept& c : concepts) {
    FUZZ_CHECK(!c.rel.empty() && c.rel.find('/') != std::string::npos, Escaped(c.rel));
    FUZZ_CHECK(rels.insert(c.rel).second, "two concepts at " + Escaped(c.rel));
    for (size_t i = 1; i < c.links.size(); ++i) FUZZ_CHECK(c.links[i - 1] < c.links[i], Escaped(c.rel));
  }
  for (const quarn::Concept& c : concepts) {
    for (const std::string& link : c.links) FUZZ_CHECK(rels.contains(link), Escaped(c.rel) + " -> " + Escaped(link));
    CheckConceptRoundTrip(c);
  }
  return 0;
}
