// The program side of a produce run: emits every concept in order with the
// report lines ("Unchanged, preserved: ...", "Produced concept doc: ...")
// and writes index.md ("Produced index.md successfully."); any error is
// the run's fatal message.
#ifndef QUARN_PRODUCE_CLI_H_
#define QUARN_PRODUCE_CLI_H_

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "quarn/emission.h"

namespace quarn {

// The options of a produce command that documents one source file.
struct SourceProduceOptions {
  std::string source;
  std::string out;  // the bundle directory
};

// One produce run. The change log is kept in memory and written whole:
// with the first entry, then whenever a second has passed since the last
// write, at the end, and before a fatal exit after a logged concept, so
// that an interrupted run keeps the record of what it wrote.
class ReportedRun {
 public:
  ReportedRun(std::string out_dir, RunClock clock);
  ~ReportedRun();
  ReportedRun(const ReportedRun&) = delete;
  ReportedRun& operator=(const ReportedRun&) = delete;

  const RunClock& clock() const { return run_.clock; }

  // The emission step with its report line.
  void Emit(const FreshConcept& concept_);

  // Writes the log, then index.md with its report line. The index needs
  // only each concept's index_line.
  void Finish(std::string_view index_head, const std::vector<FreshConcept>& concepts);

 private:
  void WriteLog();
  static void OnFatal(void* self);

  EmissionRun run_;
  // Held while the run changes or writes its log, against a fatal exit
  // reached on another thread (out of memory on a worker). Timed, so that
  // such an exit never waits on a main thread that is itself stopped.
  std::recursive_timed_mutex mu_;
  size_t written_entries_ = 0;
  std::chrono::steady_clock::time_point written_at_;
};

// Every concept, then the index.
void EmitBundle(const std::string& out_dir, const std::vector<FreshConcept>& concepts,
                const RunClock& clock, std::string_view index_head);

}  // namespace quarn

#endif  // QUARN_PRODUCE_CLI_H_
