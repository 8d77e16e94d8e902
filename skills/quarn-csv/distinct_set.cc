/*
 * Keeps each distinct text once in an append-only arena and finds it through an open-addressed
 * table of groups. Insert probes from the group that the low hash bits pick and appends the text
 * on meeting an empty slot, which ends a search because entries are not removed one by one. The
 * table stores only a hint of each hash, so growing it walks the arena and hashes the texts again.
 * A set that has reached kSplitAt entries moves them into parts on the next Insert, and from then
 * on the outer object forwards by PartOf.
 */
#include "distinct_set.h"

#include <cstring>
#include <functional>

namespace quarn::csv {
namespace {

// Slots hold offset / 2 + 1 in 32 bits. At this limit that is 2^32 - 31, which still fits.
constexpr uint64_t kMaxOffset = (uint64_t{1} << 33) - 64;

// The forced low bit leaves 128 different hints, so equal hints still need the texts compared.
uint8_t HintOf(uint64_t h) { return static_cast<uint8_t>((h >> 56) | 1); }

}  // namespace

namespace {

uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint64_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The two halves of the 128-bit product, folded.
uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

constexpr uint64_t kMix0 = 0xa0761d6478bd642full;
constexpr uint64_t kMix1 = 0xe7037ed1a0b428dbull;
constexpr uint64_t kMix2 = 0x8ebc6af09c88c6e3ull;

// Equality of texts; those of 8 to 16 bytes by two overlapping loads.
bool SameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8 && n <= 16) {
    return Load64(a.data()) == Load64(b.data()) &&
           Load64(a.data() + n - 8) == Load64(b.data() + n - 8);
  }
  return std::memcmp(a.data(), b.data(), n) == 0;
}

}  // namespace

// Cells are short: up to 16 bytes take two loads and two multiplies,
// longer texts 16 bytes a step.
uint64_t DistinctSet::Hash(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  uint64_t seed = kMix0 ^ n;
  uint64_t a = 0, b = 0;
  if (n <= 16) {
    if (n >= 8) {
      a = Load64(p);
      b = Load64(p + n - 8);
    } else if (n >= 4) {
      a = Load32(p);
      b = Load32(p + n - 4);
    } else if (n > 0) {
      // First, middle and last byte cover texts of one to three bytes; for two bytes they are
      // p[0], p[1] and p[1]. The length in the seed tells "a" from "aa".
      a = static_cast<uint64_t>(static_cast<uint8_t>(p[0])) << 16 |
          static_cast<uint64_t>(static_cast<uint8_t>(p[n >> 1])) << 8 |
          static_cast<uint8_t>(p[n - 1]);
    }
  } else {
    size_t left = n;
    while (left > 16) {
      seed = Fold(Load64(p) ^ kMix1, Load64(p + 8) ^ seed);
      p += 16;
      left -= 16;
    }
    // One to 16 bytes are left, and the loads take the last 16 of the text, overlapping what the
    // loop has read. With n = 20 they start at bytes 4 and 12.
    a = Load64(p + left - 16);
    b = Load64(p + left - 8);
  }
  uint64_t h = Fold(a ^ kMix1, b ^ seed);
  h = Fold(h ^ kMix2, n ^ kMix1);
  // Every bit of the result depends on every input bit: the table uses
  // the low bits, the parts the middle ones and the hints the top ones.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

DistinctSet::DistinctSet() = default;

void DistinctSet::Prefetch(uint64_t hash) const {
  if (parts_) return parts_[PartOf(hash)].Prefetch(hash);
  if (groups_) __builtin_prefetch(&groups_[hash & group_mask_]);
}

int64_t DistinctSet::size() const {
  if (!parts_) return size_;
  int64_t n = 0;
  for (size_t p = 0; p < kParts; ++p) n += parts_[p].size_;
  return n;
}

void DistinctSet::Split() {
  if (parts_ || is_part_) return;
  auto parts = std::make_unique<DistinctSet[]>(kParts);
  for (size_t p = 0; p < kParts; ++p) parts[p].is_part_ = true;
  ForEach([&](std::string_view text, uint64_t offset) {
    uint8_t* tag;
    // ForEach passes no tag, so the entry is decoded again to carry the tag over.
    Decode(At(offset), &tag);
    const uint64_t h = Hash(text);
    Entry e = parts[PartOf(h)].Insert(text, h);
    *e.tag = *tag;
  });
  // The arena goes only after the loop, whose texts are views into it. Tags and views taken before
  // the split are invalid from here on.
  groups_.reset();
  group_mask_ = 0;
  first_.reset();
  first_capacity_ = first_end_ = 0;
  more_.reset();
  used_ = 0;
  size_ = 0;
  parts_ = std::move(parts);
}

void DistinctSet::AbsorbPart(size_t p, DistinctSet& other) {
  parts_[p].Absorb(other.parts_[p]);
  other.parts_[p] = DistinctSet();
  // A fresh set does not count as a part; without the flag it could split a second time.
  other.parts_[p].is_part_ = true;
}

// Entry layout: the length as a little-endian base-128 number, the tag
// byte, the text; padded to an even size and never crossing a block.
std::string_view DistinctSet::Decode(const char* p, uint8_t** tag) {
  size_t len = 0;
  int shift = 0;
  while (true) {
    const uint8_t b = static_cast<uint8_t>(*p++);
    len |= static_cast<size_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
    shift += 7;
  }
  *tag = reinterpret_cast<uint8_t*>(const_cast<char*>(p));
  return std::string_view(p + 1, len);
}

uint64_t DistinctSet::Append(std::string_view text) {
  // Ten base-128 digits cover a 64-bit length, and the tag takes one more byte. A length of 300 is
  // stored as 0xAC 0x02: the low seven bits, 44, with the top bit set, then 2.
  char head[11];
  size_t head_len = 0;
  size_t len = text.size();
  do {
    uint8_t b = len & 0x7F;
    len >>= 7;
    if (len) b |= 0x80;
    head[head_len++] = static_cast<char>(b);
  } while (len);
  head[head_len++] = 0;  // tag
  // Even sizes keep every offset even, so halving it for a slot loses nothing. "abc" takes 2 + 3
  // bytes, rounded up to 6.
  const size_t need = (head_len + text.size() + 1) & ~size_t{1};
  char* p;
  if (!more_ && used_ + need <= kFirstChunkMax) {
    // The first chunk starts small and doubles, so that a column of a few
    // values costs a few bytes; entries are found by offset, so moving
    // them is safe.
    if (used_ + need > first_capacity_) {
      uint64_t capacity = first_capacity_ == 0 ? kFirstChunk : first_capacity_;
      while (capacity < used_ + need) capacity *= 2;
      auto grown = std::make_unique_for_overwrite<char[]>(capacity);
      if (used_ > 0) std::memcpy(grown.get(), first_.get(), used_);
      first_ = std::move(grown);
      first_capacity_ = capacity;
    }
    p = first_.get() + used_;
  } else {
    if (!more_) {
      more_ = std::make_unique<More>();
      more_->blocks.push_back(nullptr);
      // The offsets jump to the next block, so At can tell the first chunk by offset < kBlock
      // alone. first_end_ keeps where a walk of that chunk must stop.
      first_end_ = used_;
      used_ = kBlock;
    }
    More& m = *more_;
    // An entry must not cross a block end, since blocks lie apart in memory and At resolves only
    // the first byte.
    const size_t in_block = used_ & (kBlock - 1);
    if (m.blocks.size() <= (used_ >> kBlockBits) || in_block + need > kBlock) {
      // A fresh chunk, several 1 MiB offsets long for a huge text.
      used_ = (used_ + kBlock - 1) & ~uint64_t{kBlock - 1};
      const size_t nblocks = (need + kBlock - 1) >> kBlockBits;
      m.owned.push_back(std::make_unique_for_overwrite<char[]>(nblocks << kBlockBits));
      while (m.blocks.size() < (used_ >> kBlockBits)) m.blocks.push_back(nullptr);
      // Each 1 MiB of the chunk gets its own pointer. A text of 2.5 MiB takes three, and later
      // entries can fill the rest of the third.
      for (size_t i = 0; i < nblocks; ++i) m.blocks.push_back(m.owned.back().get() + (i << kBlockBits));
      m.begins.push_back(used_);
      m.ends.push_back(used_);
    }
    p = m.blocks[used_ >> kBlockBits] + (used_ & (kBlock - 1));
  }
  const uint64_t offset = used_;
  std::memcpy(p, head, head_len);
  std::memcpy(p + head_len, text.data(), text.size());
  used_ += need;
  if (more_) more_->ends.back() = used_;
  return offset;
}

template <class Fn>
void DistinctSet::ForEachIn(uint64_t offset, uint64_t end, Fn& fn) const {
  while (offset < end) {
    uint8_t* tag;
    std::string_view text = Decode(At(offset), &tag);
    fn(text, offset);
    // The step must equal the size Append reserved, or the walk would lose the entry starts.
    const size_t head = static_cast<size_t>(reinterpret_cast<const char*>(tag) - At(offset)) + 1;
    offset += (head + text.size() + 1) & ~size_t{1};
  }
}

template <class Fn>
void DistinctSet::ForEach(Fn&& fn) const {
  if (parts_) {
    for (size_t p = 0; p < kParts; ++p) parts_[p].ForEach(fn);
    return;
  }
  ForEachIn(0, more_ ? first_end_ : used_, fn);
  if (!more_) return;
  // Chunks are walked one by one because the gap between an end and the next begin holds no
  // entries.
  for (size_t chunk = 0; chunk < more_->begins.size(); ++chunk) {
    ForEachIn(more_->begins[chunk], more_->ends[chunk], fn);
  }
}

// Compares no texts, so the caller must know the entry is not in the table yet. It also relies on
// a free slot, without which the probing would not end.
void DistinctSet::Place(uint64_t hash, uint32_t slot) {
  size_t g = hash & group_mask_;
  while (true) {
    Group& group = groups_[g];
    for (int i = 0; i < kGroupSlots; ++i) {
      if (group.slots[i] == 0) {
        group.slots[i] = slot;
        group.hints[i] = HintOf(hash);
        return;
      }
    }
    g = (g + 1) & group_mask_;
  }
}

void DistinctSet::Grow() { Rehash(groups_ ? (group_mask_ + 1) * 2 : 1); }

void DistinctSet::Rehash(size_t groups) {
  // The trailing parentheses zero the slots, and zero marks an empty one. The mask needs the group
  // count to be a power of two.
  groups_.reset(new Group[groups]());
  group_mask_ = groups - 1;
  // Rehash in arena order: the arena streams through the cache, and the
  // target groups are fetched a few entries ahead.
  constexpr size_t kAhead = 16;
  uint64_t hashes[kAhead];
  uint32_t slots[kAhead];
  size_t pending = 0;
  auto flush = [&] {
    for (size_t i = 0; i < pending; ++i) Place(hashes[i], slots[i]);
    pending = 0;
  };
  ForEach([&](std::string_view text, uint64_t offset) {
    const uint64_t h = Hash(text);
    Prefetch(h);
    hashes[pending] = h;
    slots[pending] = static_cast<uint32_t>(offset / 2 + 1);
    if (++pending == kAhead) flush();
  });
  // The last batch is usually short of kAhead and would otherwise be lost.
  flush();
}

void DistinctSet::Reserve(size_t n) {
  if (!is_part_ && static_cast<int64_t>(n) >= kSplitAt) Split();
  if (parts_) {
    // The hash spreads texts about evenly, so each part gets an equal share; a fuller one still
    // grows by itself.
    for (size_t p = 0; p < kParts; ++p) parts_[p].Reserve(n / kParts);
    return;
  }
  // For n = 100 this stops at 16 groups, as 16 * 60 = 960 reaches 600 and 8 * 60 = 480 does not. A
  // table already that large stays as it is.
  size_t groups = 1;
  while (groups * kGroupSlots * 5 < n * 6) groups *= 2;
  if (groups_ && groups <= group_mask_ + 1) return;
  Rehash(groups);
}

DistinctSet::Entry DistinctSet::Insert(std::string_view text, uint64_t hash) {
  if (!parts_ && !is_part_ && size_ >= kSplitAt) Split();
  if (parts_) return parts_[PartOf(hash)].Insert(text, hash);
  if (!groups_) Grow();
  const uint8_t hint = HintOf(hash);
  size_t g = hash & group_mask_;
  while (true) {
    Group& group = groups_[g];
    for (int i = 0; i < kGroupSlots; ++i) {
      const uint32_t slot = group.slots[i];
      if (slot == 0) {
        // The 64 spare bytes cover the length, tag and padding. The check precedes any change, so
        // a refused text leaves the entries untouched.
        if (used_ + text.size() + 64 > kMaxOffset) return {nullptr, false};
        const uint64_t offset = Append(text);
        group.slots[i] = static_cast<uint32_t>(offset / 2 + 1);
        group.hints[i] = hint;
        // The count drives the growth test below: one group keeps 10 entries, as 10 * 6 = 60, and
        // the eleventh doubles the table. So a free slot remains and probing ends.
        ++size_;
        // Taken after Append, which may move the first chunk. Grow rebuilds only the table, so the
        // pointer survives it, but a later Insert can invalidate it.
        uint8_t* tag;
        Decode(At(offset), &tag);
        // Groups fill to five in six of their slots before the table doubles.
        if (static_cast<size_t>(size_) * 6 > (group_mask_ + 1) * kGroupSlots * 5) Grow();
        return {tag, true};
      }
      if (group.hints[i] == hint) {
        uint8_t* tag;
        if (SameText(Decode(At(static_cast<uint64_t>(slot - 1) * 2), &tag), text)) {
          return {tag, false};
        }
      }
    }
    g = (g + 1) & group_mask_;
  }
}

void DistinctSet::Absorb(const DistinctSet& other) {
  if (other.size() == 0) return;
  // The sum is an upper bound, since shared texts are stored once. A large sum splits this set
  // before the first text arrives.
  Reserve(static_cast<size_t>(size() + other.size()));
  constexpr size_t kAhead = 16;
  std::string_view texts[kAhead];
  uint64_t hashes[kAhead];
  size_t pending = 0;
  auto flush = [&] {
    for (size_t i = 0; i < pending; ++i) Insert(texts[i], hashes[i]);
    pending = 0;
  };
  other.ForEach([&](std::string_view text, uint64_t) {
    // The batched views point into the other set's arena, so growth here does not disturb them.
    texts[pending] = text;
    hashes[pending] = Hash(text);
    Prefetch(hashes[pending]);
    if (++pending == kAhead) flush();
  });
  flush();
}

// The views point into the arena and can go stale with the next Insert.
std::vector<std::string_view> DistinctSet::Texts() const {
  std::vector<std::string_view> out;
  ForEach([&](std::string_view text, uint64_t) { out.push_back(text); });
  return out;
}

}  // namespace quarn::csv
