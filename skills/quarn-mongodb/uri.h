// The connection string of a run: where it comes from, the form without
// credentials that bundles store, and the scrubbing of error texts so that
// no password ever reaches a message.
#ifndef QUARN_MONGODB_URI_H_
#define QUARN_MONGODB_URI_H_

#include <string>
#include <string_view>
#include <vector>

namespace quarn::mongodb {

// The -uri flag value when not empty, else $MONGODB_URI (empty when unset).
// Neither is trimmed.
std::string resolveURI(const std::string& flag_value);

// The connection string without its user information (user name, password
// and the "@" ending them); scheme, hosts, path and options are kept.
std::string stripCreds(std::string_view uri);

// The text with every trace of the connection string's credentials
// removed: the whole string is replaced by its stripped form, then the user
// information and the password (as written and percent-decoded) by
// "[redacted]". Used on every error text that goes to the user.
std::string RedactCreds(std::string_view text, std::string_view uri);

// The listed names to describe, in ascending byte order: all of them when
// the filter is blank, else those equal to one of its comma-separated,
// trimmed pieces.
std::vector<std::string> filterAndSort(const std::vector<std::string>& names,
                                       std::string_view filter);

}  // namespace quarn::mongodb

#endif  // QUARN_MONGODB_URI_H_
