// Recognises the generated descriptions that the source tools write until a
// person or an agent replaces them ("CSV file orders.csv", "No description
// available", ...). The linter counts such concepts as not yet enriched and
// the visualiser marks them.
#ifndef QUARN_PLACEHOLDER_H_
#define QUARN_PLACEHOLDER_H_

#include <string_view>

namespace quarn {

// True when the trimmed description is empty or is, as a whole, one of the
// generated forms. Case-sensitive; a second line never matches a form that
// names a resource.
bool IsPlaceholderDescription(std::string_view desc);

}  // namespace quarn

#endif  // QUARN_PLACEHOLDER_H_
