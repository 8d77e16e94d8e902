// .quarnignore: path patterns a source walk skips.
#ifndef QUARN_IGNORE_H_
#define QUARN_IGNORE_H_

#include <string>
#include <string_view>
#include <vector>

#include "quarn/status.h"

namespace quarn {

class IgnoreMatcher {
 public:
  IgnoreMatcher() = default;
  explicit IgnoreMatcher(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}

  // rel_path is relative to the root, with "/" separators, no leading "/".
  bool Matches(std::string_view rel_path) const;
  const std::vector<std::string>& patterns() const { return patterns_; }

 private:
  std::vector<std::string> patterns_;
};

// Reads root/.quarnignore; no file gives a matcher without patterns.
Result<IgnoreMatcher> NewIgnoreMatcher(const std::string& root);

// Shell glob of one whole path: * and ? do not cross "/", [...] classes
// with ^ negation and ranges, backslash escapes. A malformed pattern
// matches nothing.
bool GlobMatch(std::string_view pattern, std::string_view name);

}  // namespace quarn

#endif  // QUARN_IGNORE_H_
