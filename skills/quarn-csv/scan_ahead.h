// Scans the files of a produce run on worker threads, a bounded number of
// files ahead of the one being emitted, and hands the results over in
// order, so that output and messages are those of a one-by-one run.
#ifndef QUARN_CSV_SCAN_AHEAD_H_
#define QUARN_CSV_SCAN_AHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "table_scan.h"

namespace quarn::csv {

class ScanAhead {
 public:
  // threads 0 picks from the machine's cores.
  ScanAhead(std::vector<std::string> paths, ScanOptions options, size_t threads = 0);
  ~ScanAhead();
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;

  // The scan of paths[i]; call with i = 0, 1, 2, ... in turn.
  Result<TableScan> Take(size_t i);

 private:
  void Work();

  const std::vector<std::string> paths_;
  const ScanOptions options_;
  size_t window_;
  std::mutex mu_;
  std::condition_variable cv_;
  size_t next_ = 0;   // next file to start
  size_t taken_ = 0;  // files handed over
  bool stop_ = false;
  size_t active_ = 0;           // scans running
  bool large_waiting_ = false;  // a large file runs or waits to run alone
  std::vector<std::optional<Result<TableScan>>> done_;
  std::vector<std::thread> workers_;
};

}  // namespace quarn::csv

#endif  // QUARN_CSV_SCAN_AHEAD_H_
