// Folds the rows of one large table into its column states on several
// threads: the reader hands over batches of rows, and each worker folds
// its own columns, batch after batch in row order, so every column sees
// its cells in file order exactly as a one-thread fold would.
#ifndef QUARN_CSV_COLUMN_PIPELINE_H_
#define QUARN_CSV_COLUMN_PIPELINE_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "profiles.h"
#include "quarn/status.h"

namespace quarn::csv {

class ColumnPipeline {
 public:
  // states outlive the pipeline; threads is at least 1.
  ColumnPipeline(std::vector<std::unique_ptr<ColumnState>>& states, size_t threads);
  ~ColumnPipeline();
  ColumnPipeline(const ColumnPipeline&) = delete;
  ColumnPipeline& operator=(const ColumnPipeline&) = delete;

  // Adds one row (cells past the columns are ignored, missing ones count
  // as empty). Blocks while the workers are too far behind.
  void AddRow(const std::vector<std::string_view>& fields);
  // Hands over the last rows, waits for the workers and gives the first
  // error any of them met.
  Status Finish();

 private:
  struct Batch {
    std::string bytes;
    std::vector<size_t> ends;  // rows × columns cell ends in bytes
    size_t rows = 0;
  };
  void Submit();
  void Work(size_t worker);

  std::vector<std::unique_ptr<ColumnState>>& states_;
  const size_t columns_;
  std::unique_ptr<Batch> filling_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<const Batch>> queue_;  // batches not yet done by every worker
  uint64_t first_seq_ = 0;                          // sequence number of queue_.front()
  std::vector<uint64_t> next_seq_;                  // per worker
  bool closed_ = false;
  Status error_;
  std::vector<std::thread> workers_;
};

}  // namespace quarn::csv

#endif  // QUARN_CSV_COLUMN_PIPELINE_H_
