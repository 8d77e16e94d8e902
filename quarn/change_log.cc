#include "quarn/change_log.h"

#include <algorithm>
#include <cstring>

#include "quarn/fileio.h"
#include "quarn/text.h"

namespace quarn {
namespace {

std::string EntryLine(std::string_view kind, std::string_view message) {
  std::string entry = "* **";
  entry += kind;
  entry += "**: ";
  entry += message;
  return entry;
}

struct Inserted {
  std::string text;
  size_t entry_at = 0;  // offset of the entry's line in text
};

// AddLogEntry, also telling where the entry's line went: the next entry of
// the same day goes to the same offset.
Inserted InsertEntry(std::string_view content, std::string_view date, std::string_view entry) {
  const std::string day_heading = "## " + std::string(date);
  Inserted out;
  if (IsBlank(content)) {
    out.text = "# Change Log\n\n" + day_heading + "\n\n";
    out.entry_at = out.text.size();
    out.text += entry;
    out.text += '\n';
    return out;
  }

  // Work on the text directly rather than on a list of lines.
  std::string& text = out.text;
  text = ReplaceAll(content, "\r\n", "\n");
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
        text.insert(at, 1, '\n');
        text.insert(at + 1, entry);
        out.entry_at = at + 1;
      } else {
        std::string block = day_heading;
        block += "\n\n";
        block += entry;
        block += "\n\n";
        text.insert(line_start, block);
        out.entry_at = line_start + day_heading.size() + 2;
      }
      break;
    }
    line_start = line_end + 1;
  }
  if (!found) {
    out.entry_at = text.size() + 1 + day_heading.size() + 2;
    text += '\n';
    text += day_heading;
    text += "\n\n";
    text += entry;
    text += '\n';
  }

  while (!text.empty() && text.back() == '\n') text.pop_back();
  text += '\n';
  return out;
}

// What `passes` rounds of turning every CR LF into LF leave of text: each
// round drops one CR from every run of CRs that ends at an LF.
void AppendDroppingCrs(std::string& out, std::string_view text, size_t passes) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t cr = text.find('\r', i);
    if (cr == std::string_view::npos) {
      out.append(text.substr(i));
      return;
    }
    size_t end = cr;
    while (end < text.size() && text[end] == '\r') ++end;
    size_t keep = end - cr;
    if (end < text.size() && text[end] == '\n') keep = keep > passes ? keep - passes : 0;
    out.append(text.substr(i, cr - i));
    out.append(keep, '\r');
    i = end;
  }
}

std::string_view WithoutFinalLfs(std::string_view text) {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string AddLogEntry(std::string_view content, std::string_view date,
                        std::string_view kind, std::string_view message) {
  return InsertEntry(content, date, EntryLine(kind, message)).text;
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

RunLog NewRunLog(const std::string& bundle_dir, std::string_view date) {
  RunLog log;
  log.path = JoinPath(bundle_dir, "log.md");
  log.date = std::string(date);
  return log;
}

Status AddRunLogEntry(RunLog& log, std::string_view kind, std::string_view message) {
  const std::string entry = EntryLine(kind, message);
  if (log.entries == 0) {
    std::string content;
    if (Result<std::string> read = ReadFile(log.path)) {
      content = std::move(*read);
    } else if (!IsNotExist(read.error())) {
      return std::unexpected(read.error());
    }
    Inserted first = InsertEntry(content, log.date, entry);
    log.carriage_returns = first.text.find("\r\n") != std::string::npos;
    log.first = std::move(first.text);
    log.insert_at = first.entry_at;
    log.entries = 1;
    return {};
  }

  // Everything that may allocate comes before the entry becomes part of
  // the log, so that a fatal exit on the way still finds it whole.
  const size_t need = entry.size() + 1;
  if (need > log.later_begin) {
    const size_t used = log.later_cap - log.later_begin;
    const size_t cap = std::max({2 * log.later_cap, used + need, size_t{4096}});
    auto grown = std::make_unique<char[]>(cap);
    if (used > 0) std::memcpy(grown.get() + cap - used, log.later.get() + log.later_begin, used);
    log.later = std::move(grown);
    log.later_cap = cap;
    log.later_begin = cap - used;
  }
  log.later_sizes.push_back(need);
  char* at = log.later.get() + log.later_begin - need;
  std::memcpy(at, entry.data(), entry.size());
  at[entry.size()] = '\n';
  log.later_begin -= need;
  log.entries += 1;
  if (entry.find("\r\n") != std::string::npos || entry.back() == '\r') log.carriage_returns = true;
  return {};
}

std::string RunLogText(const RunLog& log) {
  if (log.entries <= 1) return log.first;
  const std::string_view head = std::string_view(log.first).substr(0, log.insert_at);
  const std::string_view tail = std::string_view(log.first).substr(log.insert_at);
  const std::string_view later(log.later.get() + log.later_begin, log.later_cap - log.later_begin);
  std::string text;
  if (!log.carriage_returns) {
    text.reserve(log.first.size() + later.size() + 1);
    text += head;
    text += later;
    text += WithoutFinalLfs(tail);
    text += '\n';
    return text;
  }
  // Entry k of n goes through n - k more rounds of CR LF replacement, the
  // first entry and the old log through n - 1.
  const size_t n = log.entries;
  AppendDroppingCrs(text, head, n - 1);
  size_t offset = 0;
  for (size_t j = log.later_sizes.size(); j-- > 0;) {
    AppendDroppingCrs(text, later.substr(offset, log.later_sizes[j]), n - (j + 2));
    offset += log.later_sizes[j];
  }
  AppendDroppingCrs(text, tail, n - 1);
  text.resize(WithoutFinalLfs(text).size());
  text += '\n';
  return text;
}

Status WriteRunLog(const RunLog& log) {
  if (log.entries == 0) return {};
  if (log.entries == 1) return WriteFileAtomic(log.path, log.first);
  if (log.carriage_returns) return WriteFileAtomic(log.path, RunLogText(log));
  const std::string_view pieces[] = {
      std::string_view(log.first).substr(0, log.insert_at),
      std::string_view(log.later.get() + log.later_begin, log.later_cap - log.later_begin),
      WithoutFinalLfs(std::string_view(log.first).substr(log.insert_at)),
      "\n",
  };
  return WriteFileAtomic(log.path, pieces);
}

}  // namespace quarn
