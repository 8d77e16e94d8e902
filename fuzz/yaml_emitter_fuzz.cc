// The YAML writer over generated trees of texts, integers, booleans,
// mappings and sequences: the reader gets back the same tree (every text
// as text, every number and boolean as one), and no line of the output
// ends in "---", which would end a concept header early.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "quarn/yaml.h"
#include "quarn/yaml_emitter.h"

namespace {

using quarn::YamlNode;
using quarn::YamlValue;
using quarn::fuzz::Escaped;
using quarn::fuzz::Input;

// Containers may sit at depths 0 to 4; at depth 5 and beyond only scalars are drawn, which bounds
// the recursion here and in Same.
constexpr int kMaxDepth = 5;

// Each node's kind comes from one input byte, and its content from the bytes after it. Once the
// input is used up, every draw is 0, so any remaining node becomes an empty text and generation
// ends.
YamlValue Generate(Input& in, int depth) {
  switch (in.Below(depth >= kMaxDepth ? 3 : 5)) {
    case 0:
      return YamlValue::Text(in.Text(64));
    case 1: {
      uint64_t n = 0;
      // Big-endian over all 64 bits, so negative numbers occur too: eight FF bytes give -1. Bytes
      // past the end of the input count as 0.
      for (int i = 0; i < 8; ++i) n = n << 8 | in.Byte();
      return YamlValue::Int(static_cast<int64_t>(n));
    }
    case 2:
      return YamlValue::Bool(in.Byte() & 1);
    case 3: {
      YamlValue map = YamlValue::Mapping();
      std::set<std::string> keys;
      for (size_t i = 0, n = in.Below(5); i < n; ++i) {
        std::string key = in.Text(40);
        YamlValue value = Generate(in, depth + 1);
        // The first value under a key wins. A repeated key's value has already been generated by
        // then, so its bytes are consumed either way.
        if (keys.insert(key).second) map.Add(key, std::move(value));
      }
      return map;
    }
    default: {
      YamlValue seq = YamlValue::Sequence();
      for (size_t i = 0, n = in.Below(5); i < n; ++i) seq.Append(Generate(in, depth + 1));
      return seq;
    }
  }
}

// Whether the node read back is the value written; *why names the first
// difference.
bool Same(const YamlValue& v, const YamlNode& n, std::string* why) {
  auto fail = [why](std::string what) {
    *why = std::move(what);
    return false;
  };
  switch (v.kind) {
    case YamlValue::Kind::kText: {
      if (n.kind != YamlNode::Kind::kScalar) return fail("text read as a non-scalar: " + Escaped(v.text));
      std::string tag = quarn::ResolvedTag(n);
      // A text can hold any bytes, so a binary scalar is accepted as well, as long as ScalarText
      // gives back the original bytes.
      if (tag != "!!str" && tag != "!!binary") return fail("text read as " + tag + ": " + Escaped(v.text));
      quarn::Result<std::string> text = quarn::ScalarText(n);
      if (!text || *text != v.text) return fail("text changed: " + Escaped(v.text));
      return true;
    }
    case YamlValue::Kind::kInt:
      // The spelling must match too: 16 has to come back as "16", not as another notation for the
      // same number.
      if (n.kind != YamlNode::Kind::kScalar || quarn::ResolvedTag(n) != "!!int" ||
          n.value != std::to_string(v.number)) {
        return fail("integer changed: " + std::to_string(v.number));
      }
      return true;
    case YamlValue::Kind::kBool:
      if (n.kind != YamlNode::Kind::kScalar || quarn::ResolvedTag(n) != "!!bool" ||
          n.value != (v.flag ? "true" : "false")) {
        return fail("boolean changed");
      }
      return true;
    case YamlValue::Kind::kMapping:
      if (n.kind != YamlNode::Kind::kMapping || n.members.size() != v.members.size()) {
        return fail("mapping changed shape");
      }
      // Members are compared by position, so a change in their order fails as well.
      for (size_t i = 0; i < v.members.size(); ++i) {
        quarn::Result<std::string> key = quarn::ScalarText(n.members[i].first);
        if (n.members[i].first.kind != YamlNode::Kind::kScalar || !key || *key != v.members[i].first) {
          return fail("key changed: " + Escaped(v.members[i].first));
        }
        if (!Same(v.members[i].second, n.members[i].second, why)) return false;
      }
      return true;
    case YamlValue::Kind::kSequence:
      if (n.kind != YamlNode::Kind::kSequence || n.items.size() != v.items.size()) {
        return fail("sequence changed shape");
      }
      for (size_t i = 0; i < v.items.size(); ++i) {
        if (!Same(v.items[i], n.items[i], why)) return false;
      }
      return true;
  }
  return fail("unknown kind");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // Most inputs build a top-level mapping, the shape of every file we write.
  YamlValue top;
  // Three of four byte values take this branch. Empty input reads 0 and yields a lone empty text.
  if (in.Byte() % 4 != 0) {
    top = YamlValue::Mapping();
    std::set<std::string> keys;
    // This ends because Text takes at least one byte whenever input remains.
    while (!in.empty()) {
      std::string key = in.Text(40);
      // Depth 1, since the top mapping itself occupies depth 0.
      YamlValue value = Generate(in, 1);
      if (keys.insert(key).second) top.Add(key, std::move(value));
    }
  } else {
    top = Generate(in, 0);
  }
  std::string out = quarn::EmitYaml(top);
  // The search below relies on this final newline: without it, a last line ending in "---" would
  // go unnoticed.
  FUZZ_CHECK(out.ends_with("\n"), Escaped(out));
  FUZZ_CHECK(out.find("---\n") == std::string::npos, Escaped(out));
  quarn::Result<YamlNode> back = quarn::ParseYaml(out);
  FUZZ_CHECK(back.has_value(), back.error().message + "\n" + Escaped(out));
  std::string why;
  // Same runs before the detail is built, so why is already filled in when the message needs it.
  FUZZ_CHECK(Same(top, *back, &why), why + "\n" + Escaped(out));
  return 0;
}
