/*
 * Writes concept documents one at a time, prints a line for each and keeps the run log on disk as
 * it goes. Log writes are spaced out, so entries can be pending in memory; Finish writes them, or
 * the fatal hook tries to if the run dies first. Finish also writes the index, so it comes after
 * the last Emit.
 */
#include "quarn/produce_cli.h"

#include "quarn/cli.h"
#include "quarn/fatal.h"

namespace quarn {
namespace {

constexpr std::chrono::seconds kLogInterval{1};

}  // namespace

ReportedRun::ReportedRun(std::string out_dir, RunClock clock)
    : run_(NewEmissionRun(std::move(out_dir), std::move(clock))) {
  // The hook keeps a raw pointer to this object, so the destructor has to clear it.
  SetFatalHook(&ReportedRun::OnFatal, this);
}

ReportedRun::~ReportedRun() { SetFatalHook(nullptr, nullptr); }

void ReportedRun::OnFatal(void* self) {
  auto* run = static_cast<ReportedRun*>(self);
  std::unique_lock lock(run->mu_, std::defer_lock);
  if (!lock.try_lock_for(std::chrono::seconds(5))) return;
  if (run->run_.log.entries > run->written_entries_) (void)WriteRunLog(run->run_.log);
}

void ReportedRun::WriteLog() {
  if (Status s = WriteEmissionLog(run_); !s) Fatal(s.error().message);
  written_entries_ = run_.log.entries;
  written_at_ = std::chrono::steady_clock::now();
}

// With changes at 0, 0.4 and 1.2 seconds, the first is logged at once, the second waits and the
// third writes both.
void ReportedRun::Emit(const FreshConcept& concept_) {
  std::unique_lock lock(mu_);
  Result<EmitResult> r = EmitConcept(run_, concept_);
  if (!r) Fatal(r.error().message);
  // The first entry is written at once, so that a log.md that cannot be
  // written stops the run at its first change rather than at its end.
  if (run_.log.entries > written_entries_ &&
      (written_entries_ == 0 || std::chrono::steady_clock::now() - written_at_ >= kLogInterval)) {
    WriteLog();
  }
  // Printing needs only the local result, so slow output does not hold up other threads.
  lock.unlock();
  std::string line = r->written ? "Produced concept doc: " : "Unchanged, preserved: ";
  line += r->target;
  line += '\n';
  WriteStdout(line);
}

void ReportedRun::Finish(std::string_view index_head, const std::vector<FreshConcept>& concepts) {
  {
    std::lock_guard lock(mu_);
    if (run_.log.entries > written_entries_) WriteLog();
  }
  if (Status s = WriteBundleIndex(run_.out_dir, index_head, concepts); !s) Fatal(s.error().message);
  WriteStdout("Produced index.md successfully.\n");
}

void EmitBundle(const std::string& out_dir, const std::vector<FreshConcept>& concepts,
                const RunClock& clock, std::string_view index_head) {
  ReportedRun run(out_dir, clock);
  for (const FreshConcept& c : concepts) run.Emit(c);
  run.Finish(index_head, concepts);
}

}  // namespace quarn
