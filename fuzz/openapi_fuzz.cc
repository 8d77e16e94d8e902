// The OpenAPI loader on any JSON or YAML text, Swagger 2.0 converted as the
// command converts it, and the extraction of concepts from what loads: every
// concept has a usable file path, and every fresh document the producer
// would write reads back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extract.h"
#include "fuzz_check.h"
#include "produce_concepts.h"
#include "quarn/concept_doc.h"
#include "spec_loader.h"

namespace {

using quarn::fuzz::Escaped;

// The loading steps of the produce command, on bytes instead of a file.
quarn::Result<quarn::openapi::Document> Load(std::string_view bytes) {
  quarn::Result<nlohmann::json> tree = quarn::openapi::SpecTree(bytes);
  if (!tree) return std::unexpected(tree.error());
  return quarn::openapi::LoadSpecTree(std::move(*tree));
}

// A concept path names a file: it is not empty and holds no NUL byte,
// which would cut the file name short. (A path that climbs out of the
// bundle is refused when the concept is written.)
bool NamesAFile(const std::string& rel) { return !rel.empty() && rel.find('\0') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  quarn::Result<quarn::openapi::Document> doc = Load(bytes);
  if (!doc) return 0;
  std::vector<quarn::Concept> concepts = quarn::openapi::extractConcepts(*doc);
  for (const quarn::Concept& c : concepts) FUZZ_CHECK(NamesAFile(c.rel), Escaped(c.rel));
  std::vector<quarn::FreshConcept> fresh =
      quarn::openapi::FreshApiConcepts(concepts, {}, "spec.yaml", "2024-05-01T10:00:00Z");
  for (const quarn::FreshConcept& f : fresh) {
    quarn::Result<std::string> text = quarn::RenderConceptDoc(f.doc);
    FUZZ_CHECK(text.has_value(), text.error().message);
    quarn::Result<quarn::ConceptDoc> back = quarn::ParseConceptDoc(*text);
    FUZZ_CHECK(back.has_value() && *back == f.doc, Escaped(*text));
  }
  return 0;
}
