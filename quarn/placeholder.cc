#include "quarn/placeholder.h"

#include <array>
#include <memory>

#include "quarn/text.h"
#include "quarn/utf8.h"
#include "re2/re2.h"

namespace quarn {
namespace {

// The generated descriptions, in the order they are tried.
constexpr std::array<const char*, 14> kPlaceholderPatterns = {
    "^SQLite (table|view) .+$",
    "^MySQL (table|view) .+$",
    "^PostgreSQL (table|view) .+$",
    "^BigQuery (table|view) .+$",
    "^MongoDB collection .+$",
    "^File .+$",
    "^Directory .+$",
    "^Git file .+$",
    "^Git directory .+$",
    "^CSV file .+$",
    "^API endpoint .+$",
    "^API schema .+$",
    "^GraphQL (type|query|mutation|subscription) .+$",
    "^No description available$",
};

// Compiled on first use and never freed: the patterns are read-only after
// that, so concurrent callers share them safely.
const std::array<std::unique_ptr<RE2>, 14>& PlaceholderPatterns() {
  static const auto* const compiled = [] {
    auto* out = new std::array<std::unique_ptr<RE2>, 14>;
    RE2::Options options;
    options.set_log_errors(false);
    for (size_t i = 0; i < kPlaceholderPatterns.size(); ++i) {
      (*out)[i] = std::make_unique<RE2>(kPlaceholderPatterns[i], options);
    }
    return out;
  }();
  return *compiled;
}

}  // namespace

bool IsPlaceholderDescription(std::string_view desc) {
  std::string_view trimmed = TrimSpace(desc);
  if (trimmed.empty()) return true;
  // A byte that is not valid UTF-8 is one character to ".", not a mismatch.
  std::string replaced;
  if (!IsValidUtf8(trimmed)) {
    replaced = ReplaceInvalidUtf8(trimmed);
    trimmed = replaced;
  }
  for (const auto& re : PlaceholderPatterns()) {
    // The patterns carry their own anchors; FullMatch keeps them honest.
    if (RE2::FullMatch(trimmed, *re)) return true;
  }
  return false;
}

}  // namespace quarn
