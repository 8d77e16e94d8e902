// Classifies a column's values as e-mail addresses, UUIDs, ISO timestamps,
// monetary amounts or booleans: a kind wins when at least nine in ten of
// the non-blank values pass its test, the kinds tried in that order.
#ifndef QUARN_SEMANTIC_TYPE_H_
#define QUARN_SEMANTIC_TYPE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Bit set of the tests one value passes, in the order they are tried.
enum SemanticTest : uint8_t {
  kSemEmail = 1 << 0,
  kSemUuid = 1 << 1,
  kSemIsoTime = 1 << 2,
  kSemMonetary = 1 << 3,
  kSemBoolean = 1 << 4,
};

// The tests a value (already trimmed and non-empty) passes.
uint8_t SemanticTests(std::string_view trimmed);

// Folds values one at a time, so a column can be classified while it is
// streamed, without keeping its values.
class SemanticTally {
 public:
  // tests: SemanticTests of one kept value; count: how many such values.
  void Add(uint8_t tests, int64_t count = 1);
  void AddValue(std::string_view trimmed) { Add(SemanticTests(trimmed)); }
  void Merge(const SemanticTally& other);
  // "email", "uuid", "iso-timestamp", "monetary", "boolean" or "".
  std::string Result() const;

 private:
  int64_t kept_ = 0;
  int64_t passed_[5] = {};
};

// Trims every sample, ignores blank ones, and classifies the rest.
std::string DetectSemanticType(const std::vector<std::string>& samples);

}  // namespace quarn

#endif  // QUARN_SEMANTIC_TYPE_H_
