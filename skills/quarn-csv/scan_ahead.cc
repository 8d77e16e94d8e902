#include "scan_ahead.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "quarn/oom.h"

namespace quarn::csv {

ScanAhead::ScanAhead(std::vector<std::string> paths, ScanOptions options, size_t threads)
    : paths_(std::move(paths)), options_(options), done_(paths_.size()) {
  if (threads == 0) threads = std::clamp<size_t>(UsableCores(), 1, 8);
  threads = std::min(threads, paths_.size());
  // Each file in flight holds its distinct values; keep only as many
  // ahead as there are workers.
  window_ = std::max<size_t>(threads, 1);
  for (size_t i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: fewer workers, or none (Take scans itself)
    }
  }
}

ScanAhead::~ScanAhead() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ScanAhead::Work() {
  while (true) {
    size_t i;
    bool large;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] {
        return stop_ || (!large_waiting_ && next_ < paths_.size() && next_ < taken_ + window_);
      });
      if (stop_) return;
      i = next_++;
      large = IsLargeTable(paths_[i]);
      if (large) {
        // A large file folds its columns on all cores by itself: it runs
        // alone, which also keeps only one large file's values in memory.
        large_waiting_ = true;
        cv_.wait(lock, [&] { return stop_ || active_ == 0; });
        if (stop_) return;
      }
      ++active_;
    }
    Result<TableScan> scan = std::unexpected(Error{"out of memory"});
    try {
      OutOfMemoryThrows throws;
      scan = ScanTable(paths_[i], options_);
    } catch (const std::bad_alloc&) {
      // The scan's memory is back; the result says what happened.
    }
    {
      std::lock_guard lock(mu_);
      done_[i] = std::move(scan);
      --active_;
      if (large) large_waiting_ = false;
    }
    cv_.notify_all();
  }
}

Result<TableScan> ScanAhead::Take(size_t i) {
  if (workers_.empty()) return ScanTable(paths_[i], options_);
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return done_[i].has_value(); });
  Result<TableScan> scan = std::move(*done_[i]);
  done_[i].reset();
  taken_ = i + 1;
  lock.unlock();
  cv_.notify_all();
  return scan;
}

}  // namespace quarn::csv
