// log.md at the bundle root: one heading per day, newest first, newest
// entry first within a day.
#ifndef QUARN_CHANGE_LOG_H_
#define QUARN_CHANGE_LOG_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quarn/status.h"

namespace quarn {

// Adds "* **kind**: message" under "## date" in bundle_dir/log.md.
Status AppendLogEntry(const std::string& bundle_dir, std::string_view date,
                      std::string_view kind, std::string_view message);

// The new text of log.md given its current content (empty when absent).
std::string AddLogEntry(std::string_view content, std::string_view date,
                        std::string_view kind, std::string_view message);

// The entries one produce run adds to log.md, held in memory so that the
// file is written whole a few times per run rather than once per entry.
// Its text is exactly what AddLogEntry applied to the old log once per
// entry, in order, gives; it costs time linear in the old log and the
// entries. The old log is read once, with the first entry.
struct RunLog {
  std::string path;  // bundle_dir/log.md
  std::string date;
  size_t entries = 0;
  // After the first entry: the old log with that entry added, and the
  // offset of the entry's line, where every later entry goes too.
  std::string first;
  size_t insert_at = 0;
  // The later entries, newest first, each with its LF, kept at the end of
  // a buffer that grows toward its start: [later_begin, later_cap).
  std::unique_ptr<char[]> later;
  size_t later_cap = 0;
  size_t later_begin = 0;
  // Set when some text holds a CR just before an LF. Every AddLogEntry
  // turns each CR LF into LF once, so such text takes the slower exact
  // path, which needs the sizes of the later entries, oldest first.
  bool carriage_returns = false;
  std::vector<size_t> later_sizes;
};

RunLog NewRunLog(const std::string& bundle_dir, std::string_view date);

// Adds one entry. The first reads the current log.md (a missing file is
// empty); a read error is returned and the entry is not added.
Status AddRunLogEntry(RunLog& log, std::string_view kind, std::string_view message);

// The text log.md gets; meaningful only once there is an entry.
std::string RunLogText(const RunLog& log);

// Writes log.md through the crash-safe write when there is an entry. In
// the usual case it writes the parts already built, allocating nothing
// of the log's size, so it can run on the way to a fatal exit.
Status WriteRunLog(const RunLog& log);

}  // namespace quarn

#endif  // QUARN_CHANGE_LOG_H_
