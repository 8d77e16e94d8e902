// log.md at the bundle root: one heading per day, newest first, newest
// entry first within a day.
#ifndef QUARN_CHANGE_LOG_H_
#define QUARN_CHANGE_LOG_H_

#include <string>
#include <string_view>

#include "quarn/status.h"

namespace quarn {

// Adds "* **kind**: message" under "## date" in bundle_dir/log.md.
Status AppendLogEntry(const std::string& bundle_dir, std::string_view date,
                      std::string_view kind, std::string_view message);

// The new text of log.md given its current content (empty when absent).
std::string AddLogEntry(std::string_view content, std::string_view date,
                        std::string_view kind, std::string_view message);

}  // namespace quarn

#endif  // QUARN_CHANGE_LOG_H_
