// The lint command of quarn-lint: the options it runs with and its entry
// point, returning the exit status. main.cc binds the flags to the fields.
#ifndef QUARN_LINT_OPTIONS_H_
#define QUARN_LINT_OPTIONS_H_

#include <cstdint>
#include <string>

namespace quarn::lint {

struct LintOptions {
  std::string bundle;             // bundle directory to scan
  double min = 0;                 // minimum enriched percentage (0 = no gate)
  int64_t max_broken_links = 0;   // broken cross-links tolerated
  bool require_types = true;      // fail on concepts without a type
  bool strict = false;            // also fail on orphan concepts
  bool json = false;              // report as JSON instead of text
};

int Lint(const LintOptions& options);

}  // namespace quarn::lint

#endif  // QUARN_LINT_OPTIONS_H_
