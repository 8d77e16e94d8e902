/*
 * Shortens the over-long segments of a concept id to a prefix and a hash. FitConceptId walks the
 * id from slash to slash and passes only segments over the limit to FitSegment. The hash covers
 * the whole segment, so names that share the kept prefix still differ.
 */
#include "quarn/concept_path.h"

#include "quarn/merge.h"

namespace quarn {
namespace {

constexpr size_t kHashDigits = 12;
constexpr std::string_view kSuffix = ".md";

std::string ShortHash(std::string_view data) { return Sha256Hex(data).substr(0, kHashDigits); }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string FitSegment(std::string_view segment, bool last) {
  const size_t limit = kMaxFileNameBytes - (last ? kSuffix.size() : 0);
  if (segment.size() <= limit) return std::string(segment);
  // Step back over at most three continuation bytes so as not to split a
  // character; bytes that are no UTF-8 at all are cut where they are.
  const size_t room = limit - 1 - kHashDigits;
  // For a last segment, limit is 252 and room is 252 - 1 - 12 = 239. segment[keep] is the first
  // byte dropped, in range because the segment is longer than limit.
  size_t keep = room;
  while (keep > 0 && room - keep < 3 && IsContinuationByte(segment[keep])) --keep;
  if (IsContinuationByte(segment[keep])) keep = room;
  std::string out(segment.substr(0, keep));
  out += '-';
  out += ShortHash(segment);
  return out;
}

std::string FitConceptId(std::string_view id) {
  // No segment is longer than the whole id, so a short id needs no walk.
  if (id.size() + kSuffix.size() <= kMaxFileNameBytes) return std::string(id);
  std::string out;
  out.reserve(id.size());
  size_t start = 0;
  while (true) {
    const size_t slash = id.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view segment =
        id.substr(start, last ? std::string_view::npos : slash - start);
    if (segment.size() + (last ? kSuffix.size() : 0) > kMaxFileNameBytes) {
      out += FitSegment(segment, last);
    } else {
      out += segment;
    }
    if (last) return out;
    out += '/';
    start = slash + 1;
  }
}

std::string_view ConceptIdOf(std::string_view rel_path) {
  if (rel_path.ends_with(kSuffix)) rel_path.remove_suffix(kSuffix.size());
  return rel_path;
}

}  // namespace quarn
