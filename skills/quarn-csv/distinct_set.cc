#include "distinct_set.h"

#include <cstring>
#include <functional>

namespace quarn::csv {
namespace {

uint64_t Hash(std::string_view s) {
  uint64_t h = std::hash<std::string_view>{}(s);
  return h ^ (h >> 29);
}

uint8_t HintOf(uint64_t h) { return static_cast<uint8_t>((h >> 56) | 1); }

constexpr uint64_t kMaxOffset = (uint64_t{1} << 34) - 16;

}  // namespace

DistinctSet::DistinctSet() : slots_(16, 0), hints_(16, 0) {}

// Entry layout: length as a little-endian base-128 number, the tag byte,
// the text; padded to a multiple of 4 and never crossing a block.
std::string_view DistinctSet::TextAt(uint64_t offset, uint8_t** tag) const {
  const char* p = blocks_[offset >> kBlockBits] + (offset & (kBlock - 1));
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
  const size_t need = (head_len + text.size() + 3) & ~size_t{3};
  const size_t in_block = used_ & (kBlock - 1);
  if (blocks_.size() <= (used_ >> kBlockBits) || in_block + need > kBlock) {
    // Start a fresh block, several 1 MiB offsets long for a huge text.
    used_ = (used_ + kBlock - 1) & ~uint64_t{kBlock - 1};
    const size_t nblocks = (need + kBlock - 1) >> kBlockBits;
    owned_.push_back(std::make_unique_for_overwrite<char[]>(nblocks << kBlockBits));
    for (size_t i = 0; i < nblocks; ++i) blocks_.push_back(owned_.back().get() + (i << kBlockBits));
  }
  const uint64_t offset = used_;
  char* p = blocks_[offset >> kBlockBits] + (offset & (kBlock - 1));
  std::memcpy(p, head, head_len);
  std::memcpy(p + head_len, text.data(), text.size());
  used_ += need;
  return offset;
}

void DistinctSet::Grow() {
  std::vector<uint32_t> old = std::move(slots_);
  slots_.assign(old.size() * 2, 0);
  hints_.assign(old.size() * 2, 0);
  const size_t mask = slots_.size() - 1;
  for (uint32_t slot : old) {
    if (slot == 0) continue;
    uint8_t* tag;
    const uint64_t offset = static_cast<uint64_t>(slot - 1) * 4;
    const uint64_t h = Hash(TextAt(offset, &tag));
    size_t i = h & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
    hints_[i] = HintOf(h);
  }
}

DistinctSet::Entry DistinctSet::Insert(std::string_view text) {
  const uint64_t h = Hash(text);
  const uint8_t hint = HintOf(h);
  size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i] != 0) {
    if (hints_[i] == hint) {
      uint8_t* tag;
      if (TextAt(static_cast<uint64_t>(slots_[i] - 1) * 4, &tag) == text) return {tag, false};
    }
    i = (i + 1) & mask;
  }
  if (used_ + text.size() + 16 > kMaxOffset) return {nullptr, false};
  const uint64_t offset = Append(text);
  slots_[i] = static_cast<uint32_t>(offset / 4 + 1);
  hints_[i] = hint;
  ++size_;
  uint8_t* tag;
  TextAt(offset, &tag);
  if (static_cast<size_t>(size_) * 10 > slots_.size() * 7) Grow();
  return {tag, true};
}

std::vector<std::string_view> DistinctSet::Texts() const {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] == 0) continue;
    uint8_t* tag;
    out.push_back(TextAt(static_cast<uint64_t>(slots_[i] - 1) * 4, &tag));
  }
  return out;
}

}  // namespace quarn::csv
