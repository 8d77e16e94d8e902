// The standard definitions every GraphQL schema starts from: the five
// scalars, the introspection types and the standard directives.
#ifndef QUARN_GRAPHQL_PRELUDE_H_
#define QUARN_GRAPHQL_PRELUDE_H_

#include <string_view>

namespace quarn::graphql {

// The prelude as SDL text.
std::string_view PreludeSource();

}  // namespace quarn::graphql

#endif  // QUARN_GRAPHQL_PRELUDE_H_
