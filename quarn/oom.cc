#include "quarn/oom.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "quarn/fatal.h"

namespace quarn {
namespace {

constexpr size_t kReserveBytes = size_t{8} << 20;
// With the terminator this makes 512 bytes, the size of OutOfMemoryStep::saved_, which is copied
// whole from and to g_prefix; change both together.
constexpr size_t kPrefixMax = 511;

// Address space held back for the fatal path; never touched, so it costs
// no memory until it is given back.
void* g_reserve = nullptr;
std::mutex g_mu;
char g_prefix[kPrefixMax + 1];
thread_local bool t_throws = false;

void CopyPrefix(char* to, const char* from, size_t n) {
  n = std::min(n, kPrefixMax);
  if (n > 0) std::memcpy(to, from, n);  // an empty view may hold no pointer
  to[n] = '\0';
}

// When a new-handler returns, operator new tries again, so this one has to throw or not come back.
void OnOutOfMemory() {
  if (t_throws) throw std::bad_alloc();
  FailForOutOfMemory();
}

}  // namespace

void FailForOutOfMemory() {
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    // Another thread is writing the fatal line and ending the program.
    while (true) ::pause();
  }
  std::free(g_reserve);
  g_reserve = nullptr;
  char message[kPrefixMax + 32];
  OutOfMemoryMessage(message, sizeof message);
  Fatal(message);
}

void InstallOutOfMemoryHandler(std::string_view prefix) {
  if (g_reserve == nullptr) g_reserve = std::malloc(kReserveBytes);
  {
    std::lock_guard lock(g_mu);
    CopyPrefix(g_prefix, prefix.data(), prefix.size());
  }
  std::set_new_handler(OnOutOfMemory);
}

OutOfMemoryStep::OutOfMemoryStep(std::string_view prefix) {
  std::lock_guard lock(g_mu);
  std::memcpy(saved_, g_prefix, sizeof saved_);
  CopyPrefix(g_prefix, prefix.data(), prefix.size());
}

// Steps must end in the reverse order of their start, or an outdated prefix comes back.
OutOfMemoryStep::~OutOfMemoryStep() {
  std::lock_guard lock(g_mu);
  std::memcpy(g_prefix, saved_, sizeof saved_);
}

OutOfMemoryThrows::OutOfMemoryThrows() : saved_(t_throws) { t_throws = true; }
OutOfMemoryThrows::~OutOfMemoryThrows() { t_throws = saved_; }

void OutOfMemoryMessage(char* out, size_t size) {
  if (size == 0) return;
  static constexpr char kTail[] = "out of memory";
  std::lock_guard lock(g_mu);
  const size_t prefix = std::min(std::strlen(g_prefix), size - 1);
  std::memcpy(out, g_prefix, prefix);
  const size_t tail = std::min(sizeof kTail - 1, size - 1 - prefix);
  std::memcpy(out + prefix, kTail, tail);
  out[prefix + tail] = '\0';
}

}  // namespace quarn
