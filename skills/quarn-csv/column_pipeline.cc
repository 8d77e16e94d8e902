/*
 * Cells are copied into flat batches and split by column: with n workers, worker w takes columns
 * w, w + n, w + 2n and so on. The calling thread alone touches filling_, while mu_ guards the
 * queue, the sequence numbers, closed_ and the error. A batch leaves the queue once the slowest
 * worker has passed it, which makes room for the producer. Call Finish after the last AddRow and
 * before reading the states.
 */
#include "column_pipeline.h"

#include <algorithm>

namespace quarn::csv {
namespace {

// A batch holds about this many cells, however wide the table.
constexpr size_t kBatchCells = size_t{1} << 16;
constexpr size_t kMaxQueued = 6;  // batches in flight bound the memory

}  // namespace

ColumnPipeline::ColumnPipeline(std::vector<std::unique_ptr<ColumnState>>& states, size_t threads)
    : states_(states), columns_(states.size()) {
  threads = std::clamp<size_t>(threads, 1, std::max<size_t>(columns_, 1));
  // Sized before any thread starts, because Work reads the size as its stride without the lock.
  next_seq_.assign(threads, 0);
  filling_ = std::make_unique<Batch>();
  for (size_t w = 0; w < threads; ++w) workers_.emplace_back([this, w] { Work(w); });
}

ColumnPipeline::~ColumnPipeline() {
  // Destroying a joinable thread would terminate the program. After Finish the list is empty and
  // nothing remains to be done.
  if (!workers_.empty()) (void)Finish();
}

void ColumnPipeline::AddRow(const std::vector<std::string_view>& fields) {
  Batch& b = *filling_;
  const size_t n = std::min(fields.size(), columns_);
  for (size_t i = 0; i < n; ++i) {
    b.bytes.append(fields[i]);
    b.ends.push_back(b.bytes.size());
  }
  // Missing cells repeat the last end, so they have zero length and every row still adds columns_
  // ends.
  for (size_t i = n; i < columns_; ++i) b.ends.push_back(b.bytes.size());
  ++b.rows;
  // A batch of long cells goes early, to keep the batches in flight small.
  if (b.ends.size() >= kBatchCells || b.bytes.size() > (size_t{1} << 24)) Submit();
}

void ColumnPipeline::Submit() {
  std::shared_ptr<const Batch> batch(std::move(filling_));
  filling_ = std::make_unique<Batch>();
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return queue_.size() < kMaxQueued; });
  queue_.push_back(std::move(batch));
  lock.unlock();
  cv_.notify_all();
}

void ColumnPipeline::Work(size_t worker) {
  const size_t stride = next_seq_.size();
  while (true) {
    std::shared_ptr<const Batch> batch;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return closed_ || next_seq_[worker] < first_seq_ + queue_.size(); });
      if (next_seq_[worker] >= first_seq_ + queue_.size()) return;  // closed and drained
      batch = queue_[next_seq_[worker] - first_seq_];
    }
    Status status;
    std::vector<std::string_view> cells(batch->rows);
    const std::string_view bytes = batch->bytes;
    for (size_t c = worker; c < columns_ && status; c += stride) {
      for (size_t r = 0; r < batch->rows; ++r) {
        const size_t at = r * columns_ + c;
        // With 3 columns, row 1 of column 0 is cell 3 and starts at ends[2].
        const size_t begin = at == 0 ? 0 : batch->ends[at - 1];
        cells[r] = bytes.substr(begin, batch->ends[at] - begin);
      }
      status = states_[c]->AddCells(cells.data(), cells.size());
    }
    std::lock_guard lock(mu_);
    // The first error stays. A failed worker still counts its batches, or the queue would never
    // drain and Submit could block forever.
    if (!status && error_) error_ = status;
    ++next_seq_[worker];
    // Drop the batches every worker is done with.
    const uint64_t low = *std::min_element(next_seq_.begin(), next_seq_.end());
    while (first_seq_ < low) {
      queue_.pop_front();
      ++first_seq_;
    }
    cv_.notify_all();
  }
}

Status ColumnPipeline::Finish() {
  if (filling_ && filling_->rows > 0) Submit();
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  return error_;
}

}  // namespace quarn::csv
