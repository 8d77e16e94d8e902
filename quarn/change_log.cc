#include "quarn/change_log.h"

#include <vector>

#include "quarn/fileio.h"
#include "quarn/text.h"

namespace quarn {

std::string AddLogEntry(std::string_view content, std::string_view date,
                        std::string_view kind, std::string_view message) {
  const std::string entry = "* **" + std::string(kind) + "**: " + std::string(message);
  const std::string day_heading = "## " + std::string(date);
  if (IsBlank(content)) return "# Change Log\n\n" + day_heading + "\n\n" + entry + "\n";

  const std::string text = ReplaceAll(content, "\r\n", "\n");
  std::vector<std::string> lines;
  for (std::string_view line : Split(text, "\n")) lines.emplace_back(line);

  // Only the newest day, the first day heading, can take today's entry.
  size_t first_day = 0;
  while (first_day < lines.size() && TrimSpace(lines[first_day]).substr(0, 3) != "## ") {
    ++first_day;
  }
  if (first_day < lines.size() && TrimSpace(lines[first_day]) == day_heading) {
    size_t at = first_day + 1;
    if (at < lines.size() && IsBlank(lines[at])) ++at;
    lines.insert(lines.begin() + at, entry);
  } else {
    lines.insert(lines.begin() + first_day, {day_heading, "", entry, ""});
  }

  std::string out = Join(lines, "\n");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  out += '\n';
  return out;
}

Status AppendLogEntry(const std::string& bundle_dir, std::string_view date,
                      std::string_view kind, std::string_view message) {
  const std::string path = JoinPath(bundle_dir, "log.md");
  std::string content;
  if (Result<std::string> read = ReadFile(path)) {
    content = std::move(*read);
  } else if (!IsNotExist(read.error())) {
    return std::unexpected(read.error());
  }
  // Replacing the file through a rename means an interrupted write never
  // leaves a truncated log behind.
  return WriteFileAtomic(path, AddLogEntry(content, date, kind, message));
}

}  // namespace quarn
