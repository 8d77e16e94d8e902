// What the fuzz targets share: a property check that stops the run with a
// readable message (libFuzzer then keeps the input as a crash artifact), and
// a reader that turns fuzz bytes into choices and texts.
#ifndef QUARN_FUZZ_FUZZ_CHECK_H_
#define QUARN_FUZZ_FUZZ_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quarn::fuzz {

[[noreturn]] inline void PropertyFailed(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n%s\n", file, line, what, detail.c_str());
  std::abort();
}

// Bytes as C-escaped text, for failure messages.
inline std::string Escaped(std::string_view s, size_t limit = 2000) {
  std::string out;
  for (size_t i = 0; i < s.size() && i < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') {
      out += "\\n\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (s.size() > limit) out += "...";
  return out;
}

// Takes choices and texts from the front of the input; once it is used up
// every choice is 0 and every text empty, so any input gives a valid run.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  // A number in [0, n); n must be positive.
  size_t Below(size_t n) { return Byte() % n; }

  // A text of up to max bytes, ended by a zero byte or the input's end.
  std::string Text(size_t max) {
    std::string out;
    while (pos_ < size_ && out.size() < max) {
      char c = static_cast<char>(data_[pos_++]);
      if (c == '\0') break;
      out += c;
    }
    return out;
  }

  // Everything not yet taken.
  std::string_view Rest() {
    std::string_view rest(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
    pos_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace quarn::fuzz

#define FUZZ_CHECK(cond, detail)                                                      \
  do {                                                                                \
    if (!(cond)) ::quarn::fuzz::PropertyFailed(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)

#endif  // QUARN_FUZZ_FUZZ_CHECK_H_
