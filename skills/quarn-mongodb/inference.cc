/*
 * Turns sampled documents into a Markdown table of their top-level fields. inferFields tallies
 * presence and type names per field, using TypeName to fold BSON types and PresencePct to scale
 * the counts, and renderColumns prints the resulting rows. Nothing is kept between calls, and
 * ordered containers make the output independent of the order of the documents.
 */
#include "inference.h"

#include <cmath>

#include "quarn/profile.h"
#include "quarn/text.h"

namespace quarn::mongodb {
std::string_view TypeName(BsonType type) {
  switch (type) {
    case BsonType::kNull: return "null";
    case BsonType::kBool: return "boolean";
    case BsonType::kInt32:
    case BsonType::kInt64:
    case BsonType::kDouble: return "number";
    case BsonType::kString: return "string";
    case BsonType::kObjectId: return "objectId";
    case BsonType::kDateTime: return "date";
    case BsonType::kArray: return "array";
    case BsonType::kDocument: return "object";
    // Also catches codes outside the enum, which can arise because the driver's raw type byte is
    // cast to BsonType.
    default: return "string";
  }
}

// The total must not be zero. inferFields meets this because a field exists only if at least one
// document held it.
int64_t PresencePct(int64_t present, int64_t total) {
  // std::round rounds halves away from zero.
  return static_cast<int64_t>(std::round(100.0 * static_cast<double>(present) /
                                         static_cast<double>(total)));
}

std::vector<fieldProfile> inferFields(const std::vector<SampledDoc>& docs) {
  std::map<std::string, stat> stats;  // ordered by name
  for (const SampledDoc& doc : docs) {
    for (const auto& [name, type] : doc) {
      // The first sight of a name creates a zeroed entry. A document is a map, so it adds at most
      // one per name and present cannot exceed the number of documents.
      stat& s = stats[name];
      ++s.present;
      // The set holds names, not codes, so an int32 and a double together yield a single "number".
      s.types.emplace(TypeName(type));
    }
  }
  std::vector<fieldProfile> fields;
  const auto total = static_cast<int64_t>(docs.size());
  for (const auto& [name, s] : stats) {
    std::vector<std::string> types(s.types.begin(), s.types.end());
    fields.push_back({name, Join(types, " / "), PresencePct(s.present, total)});
  }
  return fields;
}

std::string renderColumns(const std::vector<fieldProfile>& fields) {
  std::string out = "# Columns\n\n| Name | Type | Presence |\n| --- | --- | --- |\n";
  for (const fieldProfile& f : fields) {
    out += "| " + SanitizeCell(f.Name) + " | " + SanitizeCell(f.Type) + " | " +
           std::to_string(f.PresencePct) + "% |\n";
  }
  return out;
}

}  // namespace quarn::mongodb
