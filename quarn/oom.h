// Running out of memory as a fatal error instead of an abort. At start a
// program reserves a few megabytes of address space and installs a
// handler for failed allocations. On a thread that hands the failure on as
// an error (a worker whose result the main thread turns into its fatal
// message), the handler throws std::bad_alloc; anywhere else it releases
// the reserve, so that the fatal path has memory to run in, and ends the
// program with the fatal line of the step under way: its message prefix
// ("Failed to read CSV orders.csv: ") followed by "out of memory".
#ifndef QUARN_OOM_H_
#define QUARN_OOM_H_

#include <cstddef>
#include <string_view>

namespace quarn {

// Installs the handler; prefix is the fatal message prefix of the step the
// program starts in (the command's first step, cli.h picks it).
void InstallOutOfMemoryHandler(std::string_view prefix);

// The fatal message prefix of the step the program is in, for as long as
// the object lives; the previous one comes back afterwards. Prefixes
// longer than a few hundred bytes are cut.
class OutOfMemoryStep {
 public:
  explicit OutOfMemoryStep(std::string_view prefix);
  ~OutOfMemoryStep();
  OutOfMemoryStep(const OutOfMemoryStep&) = delete;
  OutOfMemoryStep& operator=(const OutOfMemoryStep&) = delete;

 private:
  char saved_[512];
};

// While it lives, a failed allocation on this thread throws std::bad_alloc
// for the thread's own code to catch.
class OutOfMemoryThrows {
 public:
  OutOfMemoryThrows();
  ~OutOfMemoryThrows();
  OutOfMemoryThrows(const OutOfMemoryThrows&) = delete;
  OutOfMemoryThrows& operator=(const OutOfMemoryThrows&) = delete;

 private:
  bool saved_;
};

// Ends the program with the out-of-memory fatal line, on any thread, for
// allocators outside operator new (C libraries) that cannot throw.
[[noreturn]] void FailForOutOfMemory();

// The fatal message for the current step ("<prefix>out of memory").
// Needs no memory.
void OutOfMemoryMessage(char* out, size_t size);

}  // namespace quarn

#endif  // QUARN_OOM_H_
