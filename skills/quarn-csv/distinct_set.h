// A compact set of distinct cell texts. Millions of values must fit in a
// fraction of the file they come from, so each entry is its bytes, a
// length and one byte of caller data in an arena, found through a table of
// 32-bit arena offsets kept in cache-line groups with a hash byte per slot.
// A set that grows large splits by hash into parts, each a set of its own,
// so that the sets of one column built on several threads merge part by
// part in parallel.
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
  DistinctSet(DistinctSet&&) = default;
  DistinctSet& operator=(DistinctSet&&) = default;

  static uint64_t Hash(std::string_view text);
  // Brings the group of a hash into the cache ahead of an Insert.
  void Prefetch(uint64_t hash) const;

  struct Entry {
    uint8_t* tag;   // caller data of the entry, 0 for a new one
    bool inserted;  // false when the text was already there
  };
  // hash must be Hash(text). Fails (tag null) only when the arena outgrows
  // its 8 GiB of offsets.
  Entry Insert(std::string_view text, uint64_t hash);
  Entry Insert(std::string_view text) { return Insert(text, Hash(text)); }

  // Sizes the table for about n entries up front, sparing the rehashes of
  // growing to it.
  void Reserve(size_t n);

  // Adds every text of other (its tags are not carried over).
  void Absorb(const DistinctSet& other);

  static constexpr size_t kParts = 64;
  // The part a hash falls into once the set is split.
  static size_t PartOf(uint64_t hash) { return (hash >> 40) & (kParts - 1); }
  // Splits the set into its parts now (a large set does so by itself).
  void Split();
  bool split() const { return parts_ != nullptr; }
  // With both sets split: adds the texts of other's part p to this one's
  // and empties other's. Different parts may be merged on different
  // threads.
  void AbsorbPart(size_t p, DistinctSet& other);
  // With the set split: the entries of part p, and sizing it for n.
  int64_t PartSize(size_t p) const { return parts_[p].size_; }
  // With the set split: Insert and Prefetch for a hash of part p, so that
  // different parts may be filled on different threads.
  Entry InsertInPart(size_t p, std::string_view text, uint64_t hash) {
    return parts_[p].Insert(text, hash);
  }
  void PrefetchInPart(size_t p, uint64_t hash) const { parts_[p].Prefetch(hash); }
  void ReservePart(size_t p, size_t n) { parts_[p].Reserve(n); }

  int64_t size() const;
  // Every entry's text, in insertion order (part by part once split).
  std::vector<std::string_view> Texts() const;

 private:
  static constexpr size_t kBlockBits = 20;
  static constexpr size_t kBlock = size_t{1} << kBlockBits;
  static constexpr size_t kFirstChunk = 64;
  // The first chunk doubles up to this; larger sets take whole blocks,
  // which the allocator maps apart and gives back when they go.
  static constexpr size_t kFirstChunkMax = 64 << 10;
  static constexpr int kGroupSlots = 12;
  struct alignas(64) Group {
    uint8_t hints[kGroupSlots];
    uint32_t slots[kGroupSlots];  // arena offset / 2 + 1, 0 when empty
  };

  const char* At(uint64_t offset) const {
    if (offset < kBlock) return first_.get() + offset;
    return more_->blocks[offset >> kBlockBits] + (offset & (kBlock - 1));
  }
  static std::string_view Decode(const char* p, uint8_t** tag);
  uint64_t Append(std::string_view text);
  void Place(uint64_t hash, uint32_t slot);
  void Grow();
  void Rehash(size_t groups);
  template <class Fn>
  void ForEach(Fn&& fn) const;
  template <class Fn>
  void ForEachIn(uint64_t offset, uint64_t end, Fn& fn) const;

  // The chunks after the first, which holds the offsets below one block.
  struct More {
    std::vector<std::unique_ptr<char[]>> owned;
    std::vector<char*> blocks;    // by offset / 1 MiB; the first unused
    std::vector<uint64_t> begins;  // arena offsets of each owned chunk's entries
    std::vector<uint64_t> ends;
  };

  static constexpr int64_t kSplitAt = 1 << 14;

  std::unique_ptr<DistinctSet[]> parts_;  // once split; the fields below are then unused
  bool is_part_ = false;
  std::unique_ptr<Group[]> groups_;  // none until the first entry
  size_t group_mask_ = 0;
  std::unique_ptr<char[]> first_;    // starts small, doubles up to kFirstChunkMax
  uint64_t first_capacity_ = 0;
  uint64_t first_end_ = 0;           // where the first chunk's entries end, once more_ exists
  std::unique_ptr<More> more_;
  uint64_t used_ = 0;                // next free arena offset
  int64_t size_ = 0;
};

}  // namespace quarn::csv

#endif  // QUARN_CSV_DISTINCT_SET_H_
