// Two transformations of a model before emission: marking what changed
// against an older version of the bundle, and merging several bundles into
// one model under per-bundle id prefixes.
#ifndef QUARN_VIZ_DIFF_H_
#define QUARN_VIZ_DIFF_H_

#include <map>
#include <string>

#include "model.h"

namespace quarn::viz {

// Marks the newer model's concepts and edges "added", "removed" or
// "changed", appending the removed ones; the older model is only read.
void ComputeDiff(Model& newer, const Model& older);

// By content hash when both have one, else by trimmed body.
bool conceptChanged(const ConceptDoc& newer, const ConceptDoc& older);

// Namespaces all models and merges the others (in key order) into the
// primary; nodes end up sorted by id.
void Federate(const std::string& primary_key, Model& primary, std::map<std::string, Model>& others);

// Prefixes every id of the model with key + ":" and marks its nodes with
// the key.
void NamespaceModel(const std::string& key, Model& model);

}  // namespace quarn::viz

#endif  // QUARN_VIZ_DIFF_H_
