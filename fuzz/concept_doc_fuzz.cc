// The concept-document reader on any bytes, and the write-and-reread
// property: whatever the reader accepts, the writer writes so that the
// reader gets the same document back, and writing that again gives the same
// text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "quarn/concept_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  quarn::Result<quarn::ConceptDoc> doc = quarn::ParseConceptDoc(input);
  if (!doc) return 0;
  quarn::Result<std::string> written = quarn::RenderConceptDoc(*doc);
  FUZZ_CHECK(written.has_value(), written.error().message);
  FUZZ_CHECK(written->starts_with("---\n"), quarn::fuzz::Escaped(*written));
  quarn::Result<quarn::ConceptDoc> back = quarn::ParseConceptDoc(*written);
  FUZZ_CHECK(back.has_value(), back.error().message + "\n" + quarn::fuzz::Escaped(*written));
  FUZZ_CHECK(back->frontmatter == doc->frontmatter, quarn::fuzz::Escaped(*written));
  FUZZ_CHECK(back->body == doc->body, quarn::fuzz::Escaped(*written));
  quarn::Result<std::string> again = quarn::RenderConceptDoc(*back);
  FUZZ_CHECK(again.has_value() && *again == *written, quarn::fuzz::Escaped(*written));
  return 0;
}
