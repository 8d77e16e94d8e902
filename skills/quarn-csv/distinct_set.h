// A compact set of distinct cell texts. Millions of values must fit in a
// fraction of the file they come from, so each entry is its bytes, a
// length, and one byte of caller data (the semantic tests it passes) in an
// arena, found through an open-addressing table of 32-bit offsets.
#ifndef QUARN_CSV_DISTINCT_SET_H_
#define QUARN_CSV_DISTINCT_SET_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quarn::csv {

class DistinctSet {
 public:
  DistinctSet();

  struct Entry {
    uint8_t* tag;   // caller data of the entry, 0 for a new one
    bool inserted;  // false when the text was already there
  };
  // Fails (tag null) only when the arena outgrows its 16 GiB of offsets.
  Entry Insert(std::string_view text);

  int64_t size() const { return size_; }
  // Every entry's text, in no particular order.
  std::vector<std::string_view> Texts() const;

 private:
  static constexpr size_t kBlockBits = 20;
  static constexpr size_t kBlock = size_t{1} << kBlockBits;

  std::string_view TextAt(uint64_t offset, uint8_t** tag) const;
  uint64_t Append(std::string_view text);
  void Grow();

  std::vector<uint32_t> slots_;  // arena offset / 4 + 1, 0 when empty
  std::vector<uint8_t> hints_;   // a few hash bits per slot, to skip most compares
  std::vector<std::unique_ptr<char[]>> owned_;
  std::vector<char*> blocks_;    // one per 1 MiB of offsets
  uint64_t used_ = 0;            // next free arena offset
  int64_t size_ = 0;
};

}  // namespace quarn::csv

#endif  // QUARN_CSV_DISTINCT_SET_H_
