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

  // Work on the text directly rather than on a list of lines: producers add
  // one entry per concept, so the log is rewritten thousands of times a run.
  std::string text = ReplaceAll(content, "\r\n", "\n");
  size_t line_start = 0;
  bool found = false;
  while (line_start <= text.size()) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) line_end = text.size();
    std::string_view line(text.data() + line_start, line_end - line_start);
    if (TrimSpace(line).starts_with("## ")) {
      found = true;
      if (TrimSpace(line) == day_heading) {
        // Newest day is today: the entry goes first under its heading, after
        // the blank line that follows it when there is one.
        size_t at = line_end;  // position of the LF ending the heading
        if (at < text.size()) {
          size_t next_end = text.find('\n', at + 1);
          if (next_end == std::string::npos) next_end = text.size();
          if (IsBlank(std::string_view(text).substr(at + 1, next_end - at - 1))) at = next_end;
        }
        text.insert(at, "\n" + entry);
      } else {
        text.insert(line_start, day_heading + "\n\n" + entry + "\n\n");
      }
      break;
    }
    line_start = line_end + 1;
  }
  if (!found) {
    text += "\n" + day_heading + "\n\n" + entry + "\n";
  }

  while (!text.empty() && text.back() == '\n') text.pop_back();
  text += '\n';
  return text;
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
