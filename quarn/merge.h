// The structural hash of a generated body and the merge that keeps people's
// enrichment (description, tags, extra sections) when a concept is
// regenerated.
#ifndef QUARN_MERGE_H_
#define QUARN_MERGE_H_

#include <optional>
#include <string>
#include <string_view>

#include "quarn/concept_doc.h"

namespace quarn {

// 64 lowercase hex digits: the SHA-256 of data.
std::string Sha256Hex(std::string_view data);

// 64 lowercase hex digits: SHA-256 of the normalised body.
std::string ConceptStructuralHash(const ConceptDoc& doc);
std::string BodyStructuralHash(std::string_view body);

struct MergeResult {
  ConceptDoc doc;
  bool changed = false;
};

// existing is absent when there is no readable document on disk yet.
MergeResult MergeConcept(const std::optional<ConceptDoc>& existing, const ConceptDoc& fresh);

}  // namespace quarn

#endif  // QUARN_MERGE_H_
