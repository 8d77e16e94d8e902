#include "quarn/fatal.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quarn {
namespace {

std::atomic<FatalHook> g_hook{nullptr};
std::atomic<void*> g_hook_arg{nullptr};
// The thread inside Fatal, and its line while the hook runs.
std::atomic<std::thread::id> g_fatal_thread{};
std::atomic<const std::string*> g_pending_line{nullptr};

[[noreturn]] void WriteAndExit(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

std::string FatalLine(std::string_view message, std::time_t now) {
  std::tm tm {};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &tm);
  std::string line = stamp;
  line += message;
  if (line.empty() || line.back() != '\n') line += '\n';
  return line;
}

void SetFatalHook(FatalHook hook, void* arg) {
  g_hook_arg.store(arg);
  g_hook.store(hook);
}

void Fatal(std::string_view message) {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id none{};
  if (!g_fatal_thread.compare_exchange_strong(none, self)) {
    if (none == self) {
      // Reached from inside the hook (its own write failed badly): the
      // first message is the one that ends the run.
      if (const std::string* pending = g_pending_line.load()) WriteAndExit(*pending);
      WriteAndExit(FatalLine(message, std::time(nullptr)));
    }
    // Another thread is already ending the process.
    while (true) ::pause();
  }
  std::fflush(stdout);
  const std::string line = FatalLine(message, std::time(nullptr));
  if (FatalHook hook = g_hook.exchange(nullptr)) {
    g_pending_line.store(&line);
    hook(g_hook_arg.load());
  }
  WriteAndExit(line);
}

}  // namespace quarn
