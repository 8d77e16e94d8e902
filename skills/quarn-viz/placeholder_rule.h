// Stand-in for the shared placeholder test of the core library until it is
// available here.
#ifndef QUARN_VIZ_PLACEHOLDER_RULE_H_
#define QUARN_VIZ_PLACEHOLDER_RULE_H_

#include <string_view>

namespace quarn::viz {

// A description that is empty or still reads like a generated stub.
bool isPlaceholderDescription(std::string_view desc);

}  // namespace quarn::viz

#endif  // QUARN_VIZ_PLACEHOLDER_RULE_H_
