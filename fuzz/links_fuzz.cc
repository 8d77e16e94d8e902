// The Markdown link finder and link resolution on any body and source
// concept: links come left to right, without overlap, inside the text; a
// resolved concept id is clean (no empty or "." parts, ".." only at its
// start), resolves to itself again from the bundle root (unless it holds
// "#" or "?", which a link target cannot carry), and the viewer
// resolves every link exactly as the bundle scan does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crosslinks.h"
#include "fuzz_check.h"
#include "quarn/bundle_scan.h"
#include "quarn/text.h"

namespace {

using quarn::fuzz::Escaped;

bool Inside(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// A concept path (the id with ".md") without empty or "." parts, whose ".."
// parts come first. (The id alone may end oddly: the file "...md" has the id
// "..".)
bool Clean(const std::string& id) {
  const std::string path = id + ".md";
  bool climbing = true;
  for (std::string_view part : quarn::Split(path, "/")) {
    if (part.empty() || part == ".") return false;
    if (part == "..") {
      if (!climbing) return false;
    } else {
      climbing = false;
    }
  }
  return true;
}

void CheckResolution(std::string_view src, std::string_view target) {
  const std::string id = quarn::ResolveBundleLink(src, target);
  const std::string detail = Escaped(src) + " | " + Escaped(target) + " -> " + Escaped(id);
  FUZZ_CHECK(quarn::viz::resolveLink(src, target) == id, detail);
  if (id.empty()) return;
  FUZZ_CHECK(Clean(id), detail);
  // An id with "#" or "?" (from a source id that has them) is cut there when
  // written as a link target.
  if (id.find_first_of("#?") != std::string::npos) return;
  FUZZ_CHECK(quarn::ResolveBundleLink("", "/" + id + ".md") == id, detail);
  FUZZ_CHECK(quarn::ResolveBundleLink(src, "/" + id + ".md") == id, detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarn::fuzz::Input in(data, size);
  const std::string src = in.Text(80);
  const std::string body(in.Rest());
  std::vector<quarn::MarkdownLink> links = quarn::FindMarkdownLinks(body);
  const char* last_end = body.data();
  for (const quarn::MarkdownLink& link : links) {
    FUZZ_CHECK(Inside(link.text, body) && Inside(link.target, body), Escaped(body));
    FUZZ_CHECK(link.text.data() >= last_end, Escaped(body));
    FUZZ_CHECK(link.target.data() >= link.text.data() + link.text.size(), Escaped(body));
    last_end = link.target.data() + link.target.size();
    CheckResolution(src, link.target);
  }
  // Resolution on its own, with the whole body as a target.
  CheckResolution(src, body);
  return 0;
}
