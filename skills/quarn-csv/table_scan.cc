#include "table_scan.h"

#include <memory>

#include "column_types.h"
#include "csv_reader.h"
#include "profiles.h"

namespace quarn::csv {
namespace {

class Scanner {
 public:
  Scanner(CsvReader& reader, const ScanOptions& options) : reader_(reader), options_(options) {}

  Result<TableScan> Run() {
    std::vector<std::string_view> fields;
    Result<bool> got = reader_.Next(&fields);
    if (!got) return std::unexpected(got.error());
    if (!*got) return std::move(scan_);
    scan_.header.assign(fields.begin(), fields.end());
    votes_.resize(scan_.header.size());
    profiling_ = options_.profile && !scan_.header.empty();

    // The first rows decide the types; they are kept until then.
    std::vector<std::vector<std::string>> head_rows;
    while (head_rows.size() < kTypeRows) {
      got = reader_.Next(&fields);
      if (!got) return std::unexpected(got.error());
      if (!*got) break;
      for (size_t i = 0; i < votes_.size() && i < fields.size(); ++i) votes_[i].Add(fields[i]);
      head_rows.emplace_back(fields.begin(), fields.end());
    }
    for (const TypeVote& v : votes_) scan_.types.push_back(v.Result());
    if (profiling_) {
      for (size_t i = 0; i < scan_.header.size(); ++i) {
        states_.emplace_back(std::make_unique<ColumnState>(scan_.header[i],
                                                           IsNumericType(scan_.types[i])));
      }
    }
    for (const auto& row : head_rows) {
      std::vector<std::string_view> views(row.begin(), row.end());
      if (Status s = Fold(views); !s) return std::unexpected(s.error());
    }
    head_rows.clear();
    while (true) {
      got = reader_.Next(&fields);
      if (!got) return std::unexpected(got.error());
      if (!*got) break;
      if (Status s = Fold(fields); !s) return std::unexpected(s.error());
    }
    for (const auto& state : states_) scan_.profiles.push_back(state->Finish());
    return std::move(scan_);
  }

 private:
  Status Fold(const std::vector<std::string_view>& fields) {
    ++scan_.rows;
    if (static_cast<int64_t>(scan_.sample.size()) < options_.sample) {
      scan_.sample.emplace_back(fields.begin(), fields.end());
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
  std::vector<TypeVote> votes_;
  bool profiling_ = false;
  std::vector<std::unique_ptr<ColumnState>> states_;
};

}  // namespace

Result<TableScan> ScanTable(const std::string& path, const ScanOptions& options) {
  CsvReader reader;
  if (Status s = reader.Open(path); !s) return std::unexpected(s.error());
  return Scanner(reader, options).Run();
}

Result<TableScan> ScanTableText(std::string text, const ScanOptions& options) {
  CsvReader reader;
  reader.OpenText(std::move(text));
  return Scanner(reader, options).Run();
}

}  // namespace quarn::csv
