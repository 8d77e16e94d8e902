// Field inference over a sample of documents: which top-level fields a
// collection has, the type names seen for each and how often each is
// present, rendered as the collection concept's Columns section.
#ifndef QUARN_MONGODB_INFERENCE_H_
#define QUARN_MONGODB_INFERENCE_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::mongodb {

// BSON element type codes, as they stand on the wire.
enum class BsonType : uint8_t {
  kDouble = 0x01,
  kString = 0x02,
  kDocument = 0x03,
  kArray = 0x04,
  kBinary = 0x05,
  kUndefined = 0x06,
  kObjectId = 0x07,
  kBool = 0x08,
  kDateTime = 0x09,
  kNull = 0x0A,
  kRegex = 0x0B,
  kDbPointer = 0x0C,
  kCode = 0x0D,
  kSymbol = 0x0E,
  kCodeWithScope = 0x0F,
  kInt32 = 0x10,
  kTimestamp = 0x11,
  kInt64 = 0x12,
  kDecimal128 = 0x13,
  kMaxKey = 0x7F,
  kMinKey = 0xFF,
};

// One sampled document: its top-level field names with the BSON type of
// each value. Embedded documents and arrays are not descended into.
using SampledDoc = std::map<std::string, BsonType>;

// What is known of one top-level field over the sample.
struct stat {
  int64_t present = 0;          // documents holding it, null values included
  std::set<std::string> types;  // type names seen
};

// One row of the Columns section.
struct fieldProfile {
  std::string Name;
  std::string Type;     // type names in byte order joined by " / "
  int64_t PresencePct;  // 0 to 100
  bool operator==(const fieldProfile&) const = default;
};

// "null", "boolean", "number", "string", "objectId", "date", "array",
// "object"; every other BSON type reads "string".
std::string_view TypeName(BsonType type);

// 100 * present / total rounded to the nearest integer, halves away from zero.
int64_t PresencePct(int64_t present, int64_t total);

// The fields of the sample sorted by name; empty without documents.
std::vector<fieldProfile> inferFields(const std::vector<SampledDoc>& docs);

// "# Columns", an empty line and the Name / Type / Presence table.
std::string renderColumns(const std::vector<fieldProfile>& fields);

}  // namespace quarn::mongodb

#endif  // QUARN_MONGODB_INFERENCE_H_
