// The page: the viewer's markup, style sheet and script, the graph libraries
// (CDN tags or inline copies) and the data island holding the graph and the
// reader documents as JSON. Large bundles move their bodies into fragment
// files that the viewer loads on demand.
#ifndef QUARN_VIZ_EMIT_H_
#define QUARN_VIZ_EMIT_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "docs.h"
#include "model.h"
#include "options.h"
#include "quarn/status.h"

namespace quarn::viz {

inline constexpr std::string_view kCdnHost = "https://cdn.jsdelivr.net";
inline constexpr int64_t kDefaultLazyThreshold = 150;

// One graph library: its file among the compiled-in assets and its path on
// the CDN. The list order is the load order.
struct VendorLib {
  std::string_view file;  // under "assets/vendor/"
  std::string_view cdn_path;
};
const std::vector<VendorLib>& vendorOrder();

struct Page {
  std::string html;
  std::map<std::string, std::string> fragments;  // path relative to the page
};

// Builds the page from the render command's options as they are (an empty
// title: the model's root title; a threshold of 0 or less: the default);
// sets the coverage mark of every concept node.
Result<Page> Emit(Model& model, const RenderOptions& options);

// The compact page data: nodes, edges, docs and, given a manifest, the
// manifest and the lazy mark.
std::string PageDataJson(const Model& model, const std::map<std::string, Doc>& docs,
                         const std::map<std::string, std::string>* manifest);

// The library block: eight CDN tags, or the inline copies when offline.
Result<std::string> libraryTag(bool offline);
std::string cdnTags();

// "light" and "dark" stay; anything else is "system".
std::string NormalizeTheme(std::string_view theme);

// Whether an author address may become a link: http and https only.
bool IsWebAddress(std::string_view url);

}  // namespace quarn::viz

#endif  // QUARN_VIZ_EMIT_H_
