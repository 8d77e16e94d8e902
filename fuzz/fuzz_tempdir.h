// One scratch directory per fuzzing process, for targets whose code under
// test reads and writes files; removed when the process ends normally.
#ifndef QUARN_FUZZ_FUZZ_TEMPDIR_H_
#define QUARN_FUZZ_FUZZ_TEMPDIR_H_

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace quarn::fuzz {

inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quarn-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    static const std::string removed = tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removed, ec);
    });
    return tmpl;
  }();
  return dir;
}

}  // namespace quarn::fuzz

#endif  // QUARN_FUZZ_FUZZ_TEMPDIR_H_
