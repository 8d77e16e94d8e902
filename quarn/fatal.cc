#include "quarn/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace quarn {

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

void Fatal(std::string_view message) {
  std::fflush(stdout);
  const std::string line = FatalLine(message, std::time(nullptr));
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace quarn
