/*
 * Turns bytes from a file or from memory into CSV records. Next pulls physical lines from
 * ReadLine, which calls Fill when the buffer holds no further line feed, and gathers the unescaped
 * field bytes in record_ with their end positions in ends_. Bytes from begin_ to end_ are read but
 * not yet consumed, and base_ plus begin_ is the offset in the input. One of the open methods has
 * to run before the first Next. readCSV and ParseCSVText drain a reader into a table whose header
 * is the first record.
 */
#include "csv_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quarn/fileio.h"

namespace quarn::csv {
namespace {

constexpr size_t kChunk = 1 << 20;

size_t LengthNL(std::string_view s) { return !s.empty() && s.back() == '\n' ? 1 : 0; }

}  // namespace

CsvReader::~CsvReader() {
  if (fd_ >= 0) ::close(fd_);
}

Status CsvReader::Open(const std::string& path, int64_t offset, int64_t lines) {
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return std::unexpected(SysError("open", path, errno));
  if (offset > 0 && ::lseek(fd_, offset, SEEK_SET) < 0) {
    return std::unexpected(SysError("seek", path, errno));
  }
  base_ = offset;
  num_line_ = lines;
  // Fill grows the buffer by doubling, which needs a size above zero to start from.
  buf_.resize(kChunk);
  data_ = buf_.data();
  return {};
}

void CsvReader::OpenText(std::string text) {
  buf_ = std::move(text);
  OpenView(buf_.data(), buf_.size(), 0);
}

void CsvReader::OpenView(char* data, size_t size, int64_t lines) {
  data_ = data;
  begin_ = 0;
  end_ = size;
  // No descriptor stands behind these bytes, so Fill must report the end instead of reading.
  eof_ = true;
  num_line_ = lines;
}

// Moves the unread rest to the front (growing the buffer when a line fills
// it whole) and reads more.
Result<bool> CsvReader::Fill() {
  if (eof_) return false;
  // Moving the rest shifts all positions, so base_ rises by what begin_ loses and Offset() stays
  // the same. Line views handed out earlier are stale after this.
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    base_ += static_cast<int64_t>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
  // The resize may have moved the bytes, so data_ is taken anew.
  data_ = buf_.data();
  while (true) {
    const ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(SysError("read", path_, errno));
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    end_ += static_cast<size_t>(n);
    return true;
  }
}

Result<bool> CsvReader::ReadLine(std::string_view* line) {
  size_t scanned = begin_;
  while (true) {
    const void* nl = std::memchr(data_ + scanned, '\n', end_ - scanned);
    if (nl != nullptr) {
      const size_t stop = static_cast<const char*>(nl) - data_ + 1;
      char* start = data_ + begin_;
      size_t len = stop - begin_;
      begin_ = stop;
      ++num_line_;
      // The CR is overwritten in place and the line shortened, while begin_ already stands behind
      // both bytes. Just one CR goes: "b\r\r\n" gives "b\r\n".
      if (len >= 2 && start[len - 2] == '\r') {
        start[len - 2] = '\n';
        --len;
      }
      *line = std::string_view(start, len);
      return true;
    }
    // The pending bytes hold no LF. Fill may move them but keeps their count, so the scan resumes
    // behind them and a long line is not searched again from its start.
    const size_t pending = end_ - begin_;
    Result<bool> more = Fill();
    if (!more) return std::unexpected(more.error());
    if (!*more) {
      // The last line has no LF; a CR at the very end is dropped.
      ++num_line_;
      size_t len = end_ - begin_;
      std::string_view rest(data_ + begin_, len);
      begin_ = end_;
      if (len == 0) return false;
      // A lone CR leaves an empty line here, which Next skips between records.
      if (rest.back() == '\r') rest.remove_suffix(1);
      *line = rest;
      return true;
    }
    scanned = begin_ + pending;
  }
}

Error CsvReader::ParseError(int64_t start_line, int64_t line, int64_t column, bool bare) const {
  const char* cause = bare ? "bare \" in non-quoted-field" : "extraneous or missing \" in quoted-field";
  std::string msg;
  if (start_line != line) {
    msg = "record on line " + std::to_string(start_line) + "; ";
  }
  msg += "parse error on line " + std::to_string(line) + ", column " + std::to_string(column) +
         ": " + cause;
  return Error{std::move(msg)};
}

Result<bool> CsvReader::Next(std::vector<std::string_view>* fields) {
  std::string_view line;
  while (true) {
    Result<bool> got = ReadLine(&line);
    if (!got) return std::unexpected(got.error());
    if (!*got) return false;
    if (line.size() != LengthNL(line)) break;  // empty lines make no record
  }
  record_.clear();
  ends_.clear();
  const int64_t record_line = num_line_;
  // ReadLine raises num_line_ even when it finds the end of the input. pos_line moves only when a
  // line arrives, so an unclosed quote is reported on the last line that exists.
  int64_t pos_line = num_line_;
  int64_t pos_col = 1;
  while (true) {
    if (line.empty() || line[0] != '"') {
      // Fields are short: one pass for the comma or a stray quote beats
      // two library searches.
      const size_t stop = line.size() - LengthNL(line);
      size_t i = 0;
      while (i < stop && line[i] != ',' && line[i] != '"') ++i;
      if (i < stop && line[i] == '"') {
        return std::unexpected(
            ParseError(record_line, num_line_, pos_col + static_cast<int64_t>(i), true));
      }
      record_.append(line.data(), i);
      ends_.push_back(record_.size());
      // Only the line end finishes the record. After a comma the loop runs again even with nothing
      // left, so "a,," gives three fields.
      if (i == stop) break;
      line.remove_prefix(i + 1);
      pos_col += static_cast<int64_t>(i) + 1;
      continue;
    }
    // Quoted field: runs to the closing quote, across lines if need be.
    line.remove_prefix(1);
    pos_col += 1;
    bool record_done = false;
    while (true) {
      const size_t q = line.find('"');
      if (q != std::string_view::npos) {
        record_.append(line.substr(0, q));
        line.remove_prefix(q + 1);
        pos_col += static_cast<int64_t>(q) + 1;
        if (!line.empty() && line[0] == '"') {
          record_ += '"';
          line.remove_prefix(1);
          pos_col += 1;
        } else if (!line.empty() && line[0] == ',') {
          line.remove_prefix(1);
          pos_col += 1;
          ends_.push_back(record_.size());
          break;
        } else if (LengthNL(line) == line.size()) {
          ends_.push_back(record_.size());
          record_done = true;
          break;
        } else {
          // pos_col already stands behind the quote, hence the 1 taken off: in "ab"c it is 5 and
          // the error names column 4.
          return std::unexpected(ParseError(record_line, num_line_, pos_col - 1, false));
        }
      } else if (!line.empty()) {
        // The rest of the line belongs to the field, LF included. It must be copied before
        // ReadLine, since Fill may move the bytes under the view.
        record_.append(line);
        pos_col += static_cast<int64_t>(line.size());
        Result<bool> got = ReadLine(&line);
        if (!got) return std::unexpected(got.error());
        // ReadLine leaves the view as it was at the end of the input; emptying it sends the next
        // pass to the error branch.
        if (!*got) line = {};
        if (!line.empty()) {
          ++pos_line;
          pos_col = 1;
        }
      } else {
        ended_in_quotes_ = true;
        return std::unexpected(ParseError(record_line, pos_line, pos_col, false));
      }
    }
    if (record_done) break;
  }
  // Appending can reallocate record_, so the views are cut only now. Ends of 1 and 3 give the
  // fields [0, 1) and [1, 3).
  fields->clear();
  size_t start = 0;
  for (size_t end : ends_) {
    fields->emplace_back(record_.data() + start, end - start);
    start = end;
  }
  return true;
}

namespace {

Result<CsvTable> ReadAll(CsvReader& reader) {
  CsvTable table;
  std::vector<std::string_view> fields;
  bool first = true;
  while (true) {
    Result<bool> got = reader.Next(&fields);
    if (!got) return std::unexpected(got.error());
    if (!*got) break;
    // The views last only until the next call, so the table keeps copies.
    std::vector<std::string> record(fields.begin(), fields.end());
    if (first) {
      table.header = std::move(record);
      first = false;
    } else {
      table.rows.push_back(std::move(record));
    }
  }
  return table;
}

}  // namespace

Result<CsvTable> readCSV(const std::string& path) {
  CsvReader reader;
  if (Status s = reader.Open(path); !s) return std::unexpected(s.error());
  return ReadAll(reader);
}

Result<CsvTable> ParseCSVText(std::string text) {
  CsvReader reader;
  reader.OpenText(std::move(text));
  return ReadAll(reader);
}

}  // namespace quarn::csv
