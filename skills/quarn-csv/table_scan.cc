#include "table_scan.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "column_types.h"
#include "csv_reader.h"
#include "profiles.h"
#include "quarn/fileio.h"
#include "quarn/oom.h"
#include "quarn/text.h"

namespace quarn::csv {
namespace {

// Files this large are parsed on several threads.
constexpr int64_t kParallelBytes = 16 << 20;
// Every thread keeps a state per column, so wide tables use fewer threads.
constexpr size_t kMaxThreadColumns = size_t{1} << 21;
// How far past its range a thread reads at a time to find where its last
// record ends.
constexpr size_t kExtendBytes = 64 << 10;
// Columns whose first rows are mostly distinct gather their values by
// hash part and fold each part into one shared set (see Pipeline); a
// table wider than this keeps the per-thread sets.
constexpr size_t kMaxSpilledColumns = 64;
// The ranges parsed between two folds of the gathered values: this many
// bytes of input, which bounds the memory of the values in flight.
constexpr size_t kRoundBytes = size_t{32} << 20;

// The bytes of a file or of a text in memory, read by range.
class Input {
 public:
  static Result<Input> File(const std::string& path) {
    Input in;
    in.path_ = path;
    in.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd_ < 0) return std::unexpected(SysError("open", path, errno));
    struct stat st {};
    if (::fstat(in.fd_, &st) != 0) return std::unexpected(SysError("stat", path, errno));
    in.size_ = st.st_size;
    return in;
  }
  static Input Text(std::string text) {
    Input in;
    in.size_ = static_cast<int64_t>(text.size());
    in.text_ = std::move(text);
    return in;
  }
  Input(Input&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
        text_(std::move(other.text_)), size_(other.size_) {}
  Input& operator=(Input&&) = delete;
  ~Input() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool is_file() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  int64_t size() const { return size_; }
  std::string& text() { return text_; }

  // Appends the bytes from offset on, n at most; fewer at the end.
  Status Read(int64_t offset, size_t n, std::string* out) const {
    if (offset >= size_) return {};
    n = std::min<size_t>(n, static_cast<size_t>(size_ - offset));
    if (!is_file()) {
      out->append(text_, static_cast<size_t>(offset), n);
      return {};
    }
    const size_t at = out->size();
    size_t done = 0;
    int error = 0;
    // Read straight into the new room, without clearing it first.
    out->resize_and_overwrite(at + n, [&](char* data, size_t) {
      while (done < n) {
        const ssize_t got = ::pread(fd_, data + at + done, n - done, offset + done);
        if (got < 0) {
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
        if (got == 0) break;  // the file shrank
        done += static_cast<size_t>(got);
      }
      return at + done;
    });
    if (error != 0) return std::unexpected(SysError("read", path_, error));
    return {};
  }

 private:
  Input() = default;
  std::string path_;
  int fd_ = -1;
  std::string text_;
  int64_t size_ = 0;
};

Status OpenReader(CsvReader& reader, Input& in) {
  if (in.is_file()) return reader.Open(in.path());
  reader.OpenText(in.text());
  return {};
}

// The header and the types, from the header and the first data rows, and
// where the data rows begin.
struct Head {
  bool any_record = false;
  std::vector<std::string> header;
  std::vector<std::string> types;
  int64_t data_begin = 0;  // byte offset of the first data row
  int64_t data_lines = 0;  // line breaks before it
  // Per column: most of its non-empty cells in the first data rows differ.
  std::vector<bool> mostly_distinct;
};

// Whether at least half of the non-empty cells among hashes differ.
bool MostlyDistinct(std::vector<uint64_t>& hashes) {
  if (hashes.empty()) return false;
  std::sort(hashes.begin(), hashes.end());
  const size_t distinct =
      static_cast<size_t>(std::unique(hashes.begin(), hashes.end()) - hashes.begin());
  return distinct * 2 > hashes.size();
}

Result<Head> ReadHead(Input& in) {
  CsvReader reader;
  if (Status s = OpenReader(reader, in); !s) return std::unexpected(s.error());
  Head head;
  std::vector<std::string_view> fields;
  Result<bool> got = reader.Next(&fields);
  if (!got) return std::unexpected(got.error());
  if (!*got) return head;
  head.any_record = true;
  head.header.assign(fields.begin(), fields.end());
  head.data_begin = reader.Offset();
  head.data_lines = reader.Lines();
  std::vector<TypeVote> votes(head.header.size());
  const bool tally = head.header.size() <= kMaxSpilledColumns;
  std::vector<std::vector<uint64_t>> hashes(tally ? head.header.size() : 0);
  for (size_t row = 0; row < kTypeRows; ++row) {
    got = reader.Next(&fields);
    if (!got) return std::unexpected(got.error());
    if (!*got) break;
    for (size_t i = 0; i < votes.size() && i < fields.size(); ++i) {
      votes[i].Add(fields[i]);
      if (!tally) continue;
      const std::string_view v = TrimSpace(fields[i]);
      if (!v.empty()) hashes[i].push_back(DistinctSet::Hash(v));
    }
  }
  head.mostly_distinct.resize(head.header.size(), false);
  for (size_t i = 0; i < hashes.size(); ++i) head.mostly_distinct[i] = MostlyDistinct(hashes[i]);
  head.types.reserve(votes.size());
  for (const TypeVote& v : votes) head.types.push_back(v.Result());
  return head;
}

// Rows gathered for the column states: each column takes its cells of a
// few hundred rows at once, which keeps its distinct set in the cache and
// lets the set lookups overlap.
class RowBatch {
 public:
  // spilled: per column its index among the spilled columns or -1; spill:
  // DistinctSet::kParts buffers per spilled column.
  RowBatch(std::vector<ColumnState>& states, const std::vector<int>* spilled, std::string* spill)
      : states_(states), spilled_(spilled), spill_(spill) {}

  Status Add(const std::vector<std::string_view>& fields) {
    const size_t columns = states_.size();
    const size_t n = std::min(fields.size(), columns);
    for (size_t i = 0; i < n; ++i) {
      bytes_.append(fields[i]);
      ends_.push_back(bytes_.size());
    }
    // A missing cell counts as empty, as an empty one does.
    ends_.resize(ends_.size() + (columns - n), bytes_.size());
    ++rows_;
    if (ends_.size() >= 4096 || bytes_.size() >= (size_t{1} << 20)) return Flush();
    return {};
  }

  Status Flush() {
    const size_t columns = states_.size();
    cells_.resize(rows_);
    for (size_t c = 0; c < columns; ++c) {
      for (size_t r = 0; r < rows_; ++r) {
        const size_t at = r * columns + c;
        const size_t begin = at == 0 ? 0 : ends_[at - 1];
        cells_[r] = std::string_view(bytes_).substr(begin, ends_[at] - begin);
      }
      if (spilled_ && (*spilled_)[c] >= 0) {
        const size_t h = static_cast<size_t>((*spilled_)[c]);
        states_[c].AddCellsSpilled(cells_.data(), rows_, spill_ + h * DistinctSet::kParts);
      } else if (Status s = states_[c].AddCells(cells_.data(), rows_); !s) {
        return s;
      }
    }
    bytes_.clear();
    ends_.clear();
    rows_ = 0;
    return {};
  }

 private:
  std::vector<ColumnState>& states_;
  const std::vector<int>* spilled_;
  std::string* spill_;
  std::string bytes_;
  std::vector<size_t> ends_;
  size_t rows_ = 0;
  std::vector<std::string_view> cells_;
};

// What the rows of one range (or of the whole file) add up to.
struct RangeResult {
  bool parsed = false;  // a record starts in the range
  int64_t rows = 0;
  std::vector<std::vector<std::string>> sample;
  std::optional<Error> error;
  bool mismatch = false;  // ended inside quotes before the end of the file
};

Status FoldRecords(CsvReader& reader, std::vector<ColumnState>* states, int64_t sample_limit,
                   RangeResult* out, const std::vector<int>* spilled = nullptr,
                   std::string* spill = nullptr) {
  std::optional<RowBatch> batch;
  if (states) batch.emplace(*states, spilled, spill);
  std::vector<std::string_view> fields;
  while (true) {
    Result<bool> got = reader.Next(&fields);
    if (!got) return std::unexpected(got.error());
    if (!*got) break;
    ++out->rows;
    if (static_cast<int64_t>(out->sample.size()) < sample_limit) {
      out->sample.emplace_back(fields.begin(), fields.end());
    }
    if (batch) {
      if (Status s = batch->Add(fields); !s) return s;
    }
  }
  if (batch) return batch->Flush();
  return {};
}

// Index just past the first line feed outside quotes at or after from;
// inside is the quote state at from and is carried to where the scan
// stopped. npos when there is none.
size_t FindRecordStart(std::string_view bytes, size_t from, bool* inside) {
  bool in = *inside;
  for (size_t i = from; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '"') {
      in = !in;
    } else if (c == '\n' && !in) {
      *inside = false;
      return i + 1;
    }
  }
  *inside = in;
  return std::string_view::npos;
}

// The first error of the input, by one pass from its start.
Error FirstError(Input& in) {
  CsvReader reader;
  if (Status s = OpenReader(reader, in); !s) return s.error();
  std::vector<std::string_view> fields;
  while (true) {
    Result<bool> got = reader.Next(&fields);
    if (!got) return got.error();
    if (!*got) return Error{"inconsistent quoting"};
  }
}

// Runs fn(i) for i in [0, threads) on that many threads, the calling one
// included; when no more threads can be started, on fewer.
// Running out of memory on any of them throws std::bad_alloc here.
template <class Fn>
void RunOnThreads(size_t threads, Fn fn) {
  std::atomic<bool> out_of_memory{false};
  auto run = [&](size_t i) {
    OutOfMemoryThrows throws;
    try {
      fn(i);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
  };
  std::vector<std::thread> pool;
  for (size_t i = 1; i < threads; ++i) {
    try {
      pool.emplace_back(run, i);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  run(0);
  for (std::thread& t : pool) t.join();
  if (out_of_memory) throw std::bad_alloc();
}

class Scanner {
 public:
  Scanner(Input& in, const ScanOptions& options, size_t threads)
      : in_(in), options_(options), threads_(std::max<size_t>(threads, 1)) {}

  Result<TableScan> Run() {
    Result<Head> head = ReadHead(in_);
    if (!head) return std::unexpected(head.error());
    head_ = std::move(*head);
    TableScan scan;
    if (!head_.any_record) return scan;
    profiling_ = options_.profile && !head_.header.empty();
    const int64_t data = in_.size() - head_.data_begin;
    size_t chunk = options_.chunk_bytes;
    if (chunk == 0) {
      chunk = std::clamp<size_t>(static_cast<size_t>(data) / (threads_ * 8), size_t{1} << 20,
                                 size_t{2} << 20);
    }
    const size_t chunks = data <= 0 ? 1 : (static_cast<size_t>(data) + chunk - 1) / chunk;
    size_t threads = std::min(threads_, chunks);
    if (profiling_) {
      threads = std::min(threads, std::max<size_t>(1, kMaxThreadColumns / head_.header.size()));
    }
    std::vector<RangeResult> results;
    if (threads <= 1) {
      results.resize(1);
      if (Status s = Sequential(&results[0]); !s) return std::unexpected(s.error());
    } else {
      if (Status s = Parallel(chunk, chunks, threads, &results); !s) {
        return std::unexpected(s.error());
      }
    }
    scan.header = std::move(head_.header);
    scan.types = std::move(head_.types);
    const int64_t limit = std::max<int64_t>(options_.sample, 0);
    for (RangeResult& r : results) {
      scan.rows += r.rows;
      for (auto& row : r.sample) {
        if (static_cast<int64_t>(scan.sample.size()) == limit) break;
        scan.sample.push_back(std::move(row));
      }
    }
    if (profiling_) {
      MergeStates();
      std::vector<ColumnState>& states = states_[0];
      for (size_t c = 0; c < spilled_.size(); ++c) {
        if (spilled_[c] < 0) continue;
        const size_t h = static_cast<size_t>(spilled_[c]);
        SemanticTally tally;
        for (size_t p = 0; p < DistinctSet::kParts; ++p) {
          tally.Merge(spilled_tallies_[h * DistinctSet::kParts + p]);
        }
        states[c].AdoptDistinct(std::move(spilled_sets_[h]), tally);
      }
      const bool semantic = std::any_of(states.begin(), states.end(),
                                        [](const ColumnState& s) { return s.HasSemantic(); });
      ProfileSectionWriter writer(semantic);
      for (size_t c = 0; c < scan.header.size(); ++c) {
        ColumnProfile profile = states[c].Finish(scan.header[c]);
        states[c] = ColumnState();  // its values are in the profile now
        writer.Add(profile);
        if (options_.keep_profiles) scan.profiles.push_back(std::move(profile));
      }
      scan.profile_section = std::move(writer).Finish();
    }
    return scan;
  }

 private:
  std::vector<ColumnState> NewStates() const {
    std::vector<ColumnState> states;
    states.reserve(head_.header.size());
    for (const std::string& type : head_.types) states.emplace_back(IsNumericType(type));
    return states;
  }

  // One reader over all data rows.
  Status Sequential(RangeResult* result) {
    CsvReader reader;
    if (in_.is_file()) {
      if (Status s = reader.Open(in_.path(), head_.data_begin, head_.data_lines); !s) return s;
    } else {
      std::string& text = in_.text();
      reader.OpenView(text.data() + head_.data_begin, text.size() - head_.data_begin,
                      head_.data_lines);
    }
    if (profiling_) states_.push_back(NewStates());
    return FoldRecords(reader, profiling_ ? &states_[0] : nullptr, options_.sample, result);
  }

  struct Chunk {
    int64_t begin = 0, end = 0;  // the raw byte range
    RangeResult result;
  };

  Status Parallel(size_t chunk_bytes, size_t count, size_t threads,
                  std::vector<RangeResult>* results) {
    chunks_.resize(count);
    for (size_t k = 0; k < count; ++k) {
      chunks_[k].begin = head_.data_begin + static_cast<int64_t>(k * chunk_bytes);
      chunks_[k].end = std::min<int64_t>(chunks_[k].begin + static_cast<int64_t>(chunk_bytes),
                                         in_.size());
    }
    counted_.assign(count, false);
    finished_.assign(count, false);
    odd_.assign(count, false);
    newlines_.assign(count, 0);
    prefix_inside_.assign(count + 1, false);
    prefix_lines_.assign(count + 1, head_.data_lines);
    size_t round = count;
    if (profiling_) {
      states_.resize(threads);
      for (auto& s : states_) s = NewStates();
      parts_done_.assign(threads, 0);
      size_t spilled = 0;
      spilled_.assign(head_.header.size(), -1);
      for (size_t c = 0; c < head_.mostly_distinct.size(); ++c) {
        if (head_.mostly_distinct[c]) spilled_[c] = static_cast<int>(spilled++);
      }
      if (spilled > 0) {
        spilled_sets_.resize(spilled);
        for (DistinctSet& set : spilled_sets_) set.Split();
        spilled_tallies_.assign(spilled * DistinctSet::kParts, SemanticTally());
        spill_off_.assign(spilled, false);
        spilled_values_ = std::make_unique<std::atomic<int64_t>[]>(spilled);
        for (size_t h = 0; h < spilled; ++h) spilled_values_[h] = 0;
        for (auto& spills : spills_) {
          spills.resize(threads);
          for (auto& spill : spills) spill.resize(spilled * DistinctSet::kParts);
        }
        const size_t round_bytes = options_.round_bytes ? options_.round_bytes : kRoundBytes;
        round = std::max<size_t>(1, round_bytes / chunk_bytes);
      } else {
        spilled_.clear();
      }
    }
    if (spilled_sets_.empty()) {
      RunOnThreads(threads, [this](size_t w) { Work(w); });
    } else {
      round_ = round;
      // A short first round, one range per thread, shows which columns
      // repeat their values before the second round gathers any.
      first_round_ = std::min(count, std::min(threads, round));
      rounds_ = 1 + (count - first_round_ + round - 1) / round;
      round_parsed_.assign(rounds_, 0);
      RunOnThreads(threads, [this](size_t w) { Pipeline(w); });
      for (auto& spills : spills_) spills.clear();
      if (fold_out_of_memory_) throw std::bad_alloc();
    }
    // The first range in file order that failed decides.
    for (Chunk& c : chunks_) {
      if (!c.result.parsed) continue;
      if (c.result.error) {
        if (c.result.mismatch) return std::unexpected(FirstError(in_));
        return std::unexpected(*c.result.error);
      }
      results->push_back(std::move(c.result));
    }
    if (fold_error_) return std::unexpected(*fold_error_);
    if (states_.size() > threads) states_.resize(threads);
    return {};
  }

  void Fail(size_t k, Error error) {
    chunks_[k].result.parsed = true;
    chunks_[k].result.error = std::move(error);
    std::lock_guard lock(mu_);
    failed_ = std::min(failed_, k);
    cv_.notify_all();
  }

  // Parses range k into buf; running out of memory fails that range, so
  // that it is reported in file order like any other error of the scan.
  void ParseRange(size_t w, size_t k, std::string& buf) {
    try {
      Range(w, k, buf);
      Finished(k);
    } catch (const std::bad_alloc&) {
      buf = std::string();
      Fail(k, Error{"out of memory"});
    }
  }

  // Both run through RunOnThreads, which makes allocation failures throw.
  void Work(size_t w) {
    std::string buf;
    while (true) {
      const size_t k = next_.fetch_add(1);
      if (k >= chunks_.size()) return;
      ParseRange(w, k, buf);
    }
  }

  // Ranges done from the first on, whose rows count towards the sample.
  void Finished(size_t k) {
    std::lock_guard lock(mu_);
    finished_[k] = true;
    while (finished_prefix_ < chunks_.size() && finished_[finished_prefix_]) {
      finished_rows_ += chunks_[finished_prefix_++].result.rows;
    }
  }

  // Sample rows a range keeps: none once the ranges before it are done
  // and hold the whole sample.
  int64_t SampleLimit(size_t k) {
    std::lock_guard lock(mu_);
    return finished_prefix_ >= k && finished_rows_ >= options_.sample ? 0 : options_.sample;
  }

  void Range(size_t w, size_t k, std::string& buf) {
    {
      std::lock_guard lock(mu_);
      if (failed_ < k) return;
    }
    Chunk& c = chunks_[k];
    buf.clear();
    // Room for the range and the usual look past its end, so that the
    // buffer does not double.
    buf.reserve(static_cast<size_t>(c.end - c.begin) + 2 * kExtendBytes);
    if (Status s = in_.Read(c.begin, static_cast<size_t>(c.end - c.begin), &buf); !s) {
      return Fail(k, s.error());
    }
    const size_t raw = buf.size();
    const bool odd = std::count(buf.begin(), buf.end(), '"') % 2 == 1;
    const int64_t newlines = std::count(buf.begin(), buf.end(), '\n');
    bool inside;
    int64_t lines;
    {
      std::unique_lock lock(mu_);
      counted_[k] = true;
      odd_[k] = odd;
      newlines_[k] = newlines;
      while (counted_prefix_ < chunks_.size() && counted_[counted_prefix_]) {
        const size_t j = counted_prefix_++;
        prefix_inside_[j + 1] = prefix_inside_[j] != odd_[j];
        prefix_lines_[j + 1] = prefix_lines_[j] + newlines_[j];
      }
      cv_.notify_all();
      cv_.wait(lock, [&] { return failed_ < k || counted_prefix_ >= k; });
      if (failed_ < k) return;
      inside = prefix_inside_[k];
      lines = prefix_lines_[k];
    }
    // The first record that starts in the range; the one before runs into
    // it from an earlier range.
    size_t start = 0;
    if (k > 0) {
      bool state = inside;
      start = FindRecordStart(buf, 0, &state);
      if (start == std::string_view::npos) return;
    }
    // The range's last record ends where the first record starting at or
    // after the next range's beginning does.
    size_t end = raw;
    bool to_the_end = c.end >= in_.size();
    if (!to_the_end) {
      bool state = inside != odd;
      size_t from = raw;
      while (true) {
        const size_t before = buf.size();
        if (from == before) {
          if (Status s = in_.Read(c.begin + static_cast<int64_t>(before), kExtendBytes, &buf); !s) {
            return Fail(k, s.error());
          }
          if (buf.size() == before) {
            end = buf.size();
            to_the_end = true;
            break;
          }
        }
        const size_t at = FindRecordStart(buf, from, &state);
        if (at != std::string_view::npos) {
          end = at;
          break;
        }
        from = buf.size();
      }
    }
    lines += std::count(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(start), '\n');
    CsvReader reader;
    reader.OpenView(buf.data() + start, end - start, lines);
    std::vector<ColumnState>* states = nullptr;
    if (profiling_) {
      states = &states_[w];
      const double parts = static_cast<double>(chunks_.size()) / static_cast<double>(states_.size());
      const bool second = ++parts_done_[w] == 2;
      for (ColumnState& s : *states) {
        s.SetPart(static_cast<uint32_t>(k));
        if (second) s.ExpectMoreParts(parts);
      }
    }
    RangeResult& r = c.result;
    r.parsed = true;
    const bool spilling = !spilled_sets_.empty();
    std::vector<int> spilled_now;
    if (spilling) {
      // Columns that turned out to repeat their values go back to the
      // per-thread sets; either way every cell is counted once.
      std::lock_guard lock(mu_);
      spilled_now = spilled_;
      for (int& h : spilled_now) {
        if (h >= 0 && spill_off_[static_cast<size_t>(h)]) h = -1;
      }
    }
    const std::vector<int>* spilled = spilling ? &spilled_now : nullptr;
    std::string* spill = spilling ? spills_[RoundOf(k) % 2][w].data() : nullptr;
    if (Status s = FoldRecords(reader, states, SampleLimit(k), &r, spilled, spill); !s) {
      r.mismatch = reader.EndedInQuotes() && !to_the_end;
      Fail(k, s.error());
    }
  }

  // With spilled columns the ranges go in rounds: once all ranges of a
  // round are parsed, the values they gathered are folded into the shared
  // sets part by part, the largest parts first, while later ranges are
  // parsed into the other of two sets of buffers. Round r + 2 waits for
  // the folds of round r (the second round for those of the first), and
  // the folds of a round wait for those of the one before, so that no
  // part is filled on two threads at once.
  void Pipeline(size_t w) {
    std::string buf;
    std::unique_lock lock(mu_);
    while (fold_round_ < rounds_) {
      if (fold_next_ < fold_tasks_.size()) {
        const size_t task = fold_tasks_[fold_next_++].index;
        const size_t parity = fold_round_ % 2;
        const bool skip = failed_ != SIZE_MAX;
        const bool first = fold_round_ == 0;
        lock.unlock();
        FoldTask(parity, task, skip, first);
        lock.lock();
        if (++fold_done_ == fold_tasks_.size()) {
          if (fold_round_ == 0) StopSpillingRepeats();
          ++fold_round_;
          PrepareFolds();
          cv_.notify_all();
        }
        continue;
      }
      if (next_chunk_ < chunks_.size() &&
          RoundOf(next_chunk_) <= fold_round_ + (fold_round_ == 0 ? 0 : 1)) {
        const size_t k = next_chunk_++;
        lock.unlock();
        ParseRange(w, k, buf);
        lock.lock();
        ++round_parsed_[RoundOf(k)];
        PrepareFolds();
        cv_.notify_all();
        continue;
      }
      cv_.wait(lock);
    }
  }

  // With mu_ held, once the first round is folded: a column whose values
  // there were mostly repeats keeps them per thread from now on, which
  // holds no values in flight.
  void StopSpillingRepeats() {
    for (size_t h = 0; h < spilled_sets_.size(); ++h) {
      if (spilled_sets_[h].size() * 4 < spilled_values_[h].load()) spill_off_[h] = true;
    }
  }

  size_t RoundOf(size_t k) const { return k < first_round_ ? 0 : 1 + (k - first_round_) / round_; }
  size_t RoundChunks(size_t r) const {
    if (r == 0) return first_round_;
    const size_t begin = first_round_ + (r - 1) * round_;
    return std::min(chunks_.size(), begin + round_) - begin;
  }

  // With mu_ held: the fold tasks of the next round to fold, once all its
  // ranges are parsed; a round without values is folded at once.
  void PrepareFolds() {
    while (fold_round_ < rounds_ && fold_next_ == fold_tasks_.size() &&
           fold_done_ == fold_tasks_.size() &&
           round_parsed_[fold_round_] == RoundChunks(fold_round_)) {
      if (prepared_round_ == fold_round_) return;  // its tasks are running
      prepared_round_ = fold_round_;
      fold_tasks_.clear();
      fold_next_ = fold_done_ = 0;
      const auto& spills = spills_[fold_round_ % 2];
      for (size_t i = 0; i < spilled_tallies_.size(); ++i) {
        size_t bytes = 0;
        for (auto& spill : spills) bytes += spill[i].size();
        if (bytes > 0) fold_tasks_.push_back({i, bytes});
      }
      std::sort(fold_tasks_.begin(), fold_tasks_.end(),
                [](const FoldTaskSize& a, const FoldTaskSize& b) { return a.bytes > b.bytes; });
      if (!fold_tasks_.empty()) return;
      ++fold_round_;
    }
  }

  // Folds part i (spilled column * kParts + part) of every thread's
  // buffers of one parity, or only empties them after a failure.
  // After the first round, a part whose values were nearly all distinct
  // is sized for the whole file at that rate, sparing the rehashes of
  // growing to it.
  void FoldTask(size_t parity, size_t i, bool skip, bool first) {
    const size_t h = i / DistinctSet::kParts, p = i % DistinctSet::kParts;
    int64_t values = 0;
    for (auto& spills : spills_[parity]) {
      std::string& spill = spills[i];
      if (!skip) {
        try {
          Status s = FoldSpilled(spill, p, spilled_sets_[h], spilled_tallies_[i], &values);
          if (!s) {
            std::lock_guard lock(mu_);
            if (!fold_error_) fold_error_ = s.error();
          }
        } catch (const std::bad_alloc&) {
          fold_out_of_memory_ = true;
        }
      }
      // A column kept per thread from now on needs its buffers no more.
      if (!first && spill_off_[h]) {
        std::string().swap(spill);
      } else {
        spill.clear();
      }
    }
    if (first) spilled_values_[h] += values;
    const int64_t distinct = spilled_sets_[h].PartSize(p);
    if (first && !skip && rounds_ > 1 && distinct >= 1024 && distinct * 10 >= values * 9) {
      const double scale = static_cast<double>(chunks_.size()) / static_cast<double>(RoundChunks(0));
      try {
        spilled_sets_[h].ReservePart(p, static_cast<size_t>(static_cast<double>(distinct) * scale));
      } catch (const std::bad_alloc&) {
        fold_out_of_memory_ = true;
      }
    }
  }

  // Every column's states of all threads into the first thread's. Large
  // distinct sets merge part by part, on all threads.
  void MergeStates() {
    if (states_.size() <= 1) return;
    const size_t columns = states_[0].size();
    std::vector<uint8_t> split(columns, 0);
    std::atomic<size_t> next{0};
    RunOnThreads(states_.size(), [&](size_t) {
      for (size_t c = next.fetch_add(1); c < columns; c = next.fetch_add(1)) {
        bool large = false;
        for (auto& states : states_) {
          if (DistinctSet* d = states[c].distinct(); d && d->split()) large = true;
        }
        for (size_t w = 1; w < states_.size(); ++w) {
          states_[0][c].Merge(std::move(states_[w][c]), !large);
        }
        if (!large) continue;
        split[c] = 1;
        for (auto& states : states_) {
          if (DistinctSet* d = states[c].distinct()) d->Split();
        }
      }
    });
    std::vector<size_t> tasks;  // column * kParts + part
    for (size_t c = 0; c < columns; ++c) {
      for (size_t p = 0; split[c] && p < DistinctSet::kParts; ++p) {
        tasks.push_back(c * DistinctSet::kParts + p);
      }
    }
    next = 0;
    RunOnThreads(std::min(states_.size(), tasks.size()), [&](size_t) {
      for (size_t t = next.fetch_add(1); t < tasks.size(); t = next.fetch_add(1)) {
        const size_t c = tasks[t] / DistinctSet::kParts, p = tasks[t] % DistinctSet::kParts;
        DistinctSet* into = states_[0][c].distinct();
        // Sized once for all of them: growing step by step would leave
        // the table up to twice too large.
        int64_t total = 0;
        for (auto& states : states_) {
          if (DistinctSet* d = states[c].distinct()) total += d->PartSize(p);
        }
        into->ReservePart(p, static_cast<size_t>(total));
        for (size_t w = 1; w < states_.size(); ++w) {
          if (DistinctSet* d = states_[w][c].distinct(); d && d != into) into->AbsorbPart(p, *d);
        }
      }
    });
    states_.resize(1);
  }

  Input& in_;
  const ScanOptions& options_;
  const size_t threads_;
  Head head_;
  bool profiling_ = false;
  std::vector<std::vector<ColumnState>> states_;  // per thread
  std::vector<size_t> parts_done_;                // per thread
  // Per column its index among the spilled columns, or -1 (empty when no
  // column spills); per spilled column the shared set, and per spilled
  // column and part the semantic tally and, per thread, the buffer.
  std::vector<int> spilled_;
  std::vector<DistinctSet> spilled_sets_;
  std::vector<SemanticTally> spilled_tallies_;
  std::vector<std::vector<std::string>> spills_[2];  // by round parity, thread
  size_t round_ = 1;    // ranges per round
  size_t rounds_ = 0;
  size_t first_round_ = 1;  // ranges in the first round
  std::vector<size_t> round_parsed_;  // per round, its ranges done
  size_t next_chunk_ = 0;             // next range to parse
  size_t fold_round_ = 0;             // rounds before it are folded
  size_t prepared_round_ = SIZE_MAX;  // the round whose tasks fold_tasks_ holds
  struct FoldTaskSize {
    size_t index;  // spilled column * kParts + part
    size_t bytes;
  };
  std::vector<FoldTaskSize> fold_tasks_;
  size_t fold_next_ = 0, fold_done_ = 0;
  std::optional<Error> fold_error_;
  std::vector<bool> spill_off_;  // per spilled column: kept per thread from now on
  std::unique_ptr<std::atomic<int64_t>[]> spilled_values_;  // per spilled column, in the first round
  std::atomic<bool> fold_out_of_memory_{false};

  std::vector<Chunk> chunks_;
  std::atomic<size_t> next_{0};
  std::mutex mu_;
  std::condition_variable cv_;
  size_t failed_ = SIZE_MAX;  // first range known to have failed
  std::vector<bool> counted_, odd_;
  std::vector<int64_t> newlines_;
  size_t counted_prefix_ = 0;  // ranges counted from the first on
  std::vector<bool> finished_;
  size_t finished_prefix_ = 0;  // ranges done from the first on
  int64_t finished_rows_ = 0;   // and their rows
  std::vector<bool> prefix_inside_;
  std::vector<int64_t> prefix_lines_;
};

}  // namespace

size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<size_t>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

bool IsLargeTable(const std::string& path) {
  const Result<FileInfo> info = Stat(path);
  return info && info->size >= static_cast<uint64_t>(kParallelBytes);
}

Result<TableScan> ScanTable(const std::string& path, const ScanOptions& options) {
  // The distinct sets live in blocks of a megabyte that come and go as
  // the states of the threads merge; mapped on their own, they go back to
  // the system when freed instead of staying in the allocator's heap.
  static const bool kBlocksMapped = (::mallopt(M_MMAP_THRESHOLD, 512 << 10), true);
  (void)kBlocksMapped;
  Result<Input> in = Input::File(path);
  if (!in) return std::unexpected(in.error());
  const size_t threads =
      in->size() >= kParallelBytes ? UsableCores() : 1;
  return Scanner(*in, options, threads).Run();
}

Result<TableScan> ScanTableText(std::string text, const ScanOptions& options, size_t threads) {
  Input in = Input::Text(std::move(text));
  return Scanner(in, options, threads).Run();
}

}  // namespace quarn::csv
