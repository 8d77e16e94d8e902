#include "table_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "column_pipeline.h"
#include "column_types.h"
#include "csv_reader.h"
#include "profiles.h"
#include "quarn/text.h"

namespace quarn::csv {
namespace {

class Scanner {
 public:
  // threads above 1 fold the columns of a large file in parallel.
  Scanner(CsvReader& reader, const ScanOptions& options, size_t threads, int64_t file_bytes)
      : reader_(reader), options_(options), threads_(threads), file_bytes_(file_bytes) {}

  Result<TableScan> Run() {
    std::vector<std::string_view> fields;
    Result<bool> got = reader_.Next(&fields);
    if (!got) return std::unexpected(got.error());
    if (!*got) return std::move(scan_);  // no record at all
    scan_.header.assign(fields.begin(), fields.end());
    profiling_ = options_.profile && !scan_.header.empty();
    if (Status s = TypeAndFoldHead(); !s) return std::unexpected(s.error());
    if (profiling_ && threads_ > 1 && states_.size() > 1) {
      pipeline_ = std::make_unique<ColumnPipeline>(states_, threads_);
    }
    while (true) {
      got = reader_.Next(&fields);
      if (!got) return std::unexpected(got.error());
      if (!*got) break;
      if (Status s = Fold(fields); !s) return std::unexpected(s.error());
    }
    if (pipeline_) {
      if (Status s = pipeline_->Finish(); !s) return std::unexpected(s.error());
    }
    for (const auto& state : states_) scan_.profiles.push_back(state->Finish());
    return std::move(scan_);
  }

 private:
  // The first rows decide the types and are kept until then; once the
  // types are known they are folded like every later row.
  Status TypeAndFoldHead() {
    std::vector<TypeVote> votes(scan_.header.size());
    std::vector<std::vector<std::string>> head_rows;
    std::vector<std::string_view> fields;
    while (head_rows.size() < kTypeRows) {
      Result<bool> got = reader_.Next(&fields);
      if (!got) return std::unexpected(got.error());
      if (!*got) break;
      for (size_t i = 0; i < votes.size() && i < fields.size(); ++i) votes[i].Add(fields[i]);
      head_rows.emplace_back(fields.begin(), fields.end());
    }
    for (const TypeVote& v : votes) scan_.types.push_back(v.Result());
    if (profiling_) {
      for (size_t i = 0; i < scan_.header.size(); ++i) {
        states_.push_back(
            std::make_unique<ColumnState>(scan_.header[i], IsNumericType(scan_.types[i])));
      }
      if (head_rows.size() == kTypeRows) ReserveFromHead(head_rows);
    }
    for (const auto& row : head_rows) {
      if (Status s = Fold(std::vector<std::string_view>(row.begin(), row.end())); !s) return s;
    }
    return {};
  }

  // A column whose first rows are (nearly) all distinct likely holds many
  // distinct values: size its set up front for about as many as the
  // repeats among those rows suggest, at most the rows the file seems to
  // hold.
  void ReserveFromHead(const std::vector<std::vector<std::string>>& head_rows) {
    if (file_bytes_ <= 0) return;
    size_t bytes = 0;
    for (const auto& row : head_rows) {
      for (const std::string& cell : row) bytes += cell.size() + 1;
    }
    const size_t rows = static_cast<size_t>(file_bytes_) / std::max<size_t>(bytes / head_rows.size(), 1);
    constexpr size_t kMaxReserve = size_t{1} << 22;
    size_t budget = size_t{1} << 24;
    for (size_t c = 0; c < states_.size(); ++c) {
      std::vector<std::string_view> cells;
      for (const auto& row : head_rows) {
        if (c < row.size()) cells.push_back(TrimSpace(row[c]));
      }
      std::sort(cells.begin(), cells.end());
      const size_t distinct = std::unique(cells.begin(), cells.end()) - cells.begin();
      // With n samples from N values about n*n/(2N) repeat: estimate N.
      const size_t n = cells.size(), repeats = n - distinct;
      if (n == 0 || distinct * 10 < n * 9) continue;
      const size_t estimate = repeats == 0 ? rows : n * n / (2 * repeats);
      // A guess must not cost more than growing would: capped per column
      // and for the whole table.
      const size_t reserve = std::min({rows, estimate, kMaxReserve, budget});
      states_[c]->ReserveDistinct(reserve);
      budget -= reserve;
    }
  }

  Status Fold(const std::vector<std::string_view>& fields) {
    ++scan_.rows;
    if (static_cast<int64_t>(scan_.sample.size()) < options_.sample) {
      scan_.sample.emplace_back(fields.begin(), fields.end());
    }
    if (pipeline_) {
      pipeline_->AddRow(fields);
      return {};
    }
    for (size_t i = 0; i < states_.size(); ++i) {
      if (i < fields.size()) {
        if (Status s = states_[i]->Add(fields[i]); !s) return s;
      } else {
        states_[i]->AddMissing();
      }
    }
    return {};
  }

  CsvReader& reader_;
  const ScanOptions& options_;
  TableScan scan_;
  bool profiling_ = false;
  size_t threads_;
  int64_t file_bytes_;
  std::vector<std::unique_ptr<ColumnState>> states_;
  std::unique_ptr<ColumnPipeline> pipeline_;  // declared last: joins before the states go
};

// Files this large fold their columns on several threads.
constexpr off_t kParallelBytes = 16 << 20;

}  // namespace

bool IsLargeTable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size >= kParallelBytes;
}

Result<TableScan> ScanTable(const std::string& path, const ScanOptions& options) {
  CsvReader reader;
  if (Status s = reader.Open(path); !s) return std::unexpected(s.error());
  struct stat st {};
  size_t threads = 1;
  int64_t bytes = 0;
  if (::stat(path.c_str(), &st) == 0) {
    bytes = st.st_size;
    if (st.st_size >= kParallelBytes) threads = std::max(1u, std::thread::hardware_concurrency());
  }
  return Scanner(reader, options, threads, bytes).Run();
}

Result<TableScan> ScanTableText(std::string text, const ScanOptions& options, size_t threads) {
  CsvReader reader;
  reader.OpenText(std::move(text));
  return Scanner(reader, options, threads, 0).Run();
}

}  // namespace quarn::csv
