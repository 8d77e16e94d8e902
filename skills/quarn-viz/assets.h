// The files compiled into the program: the viewer's page template, style
// sheet and script under "assets/", the graph libraries and their licence
// notices under "assets/vendor/". Each carries the Subresource Integrity
// value of its bytes, computed when the program was built.
#ifndef QUARN_VIZ_ASSETS_H_
#define QUARN_VIZ_ASSETS_H_

#include <string_view>
#include <vector>

namespace quarn::viz {

struct EmbeddedFile {
  std::string_view name;       // "assets/app.css", "assets/vendor/dagre.min.js"
  std::string_view data;
  std::string_view integrity;  // "sha384-" and the base64 digest
};

const std::vector<EmbeddedFile>& EmbeddedFiles();

// The file of that name, or nullptr.
const EmbeddedFile* FindEmbedded(std::string_view name);

}  // namespace quarn::viz

#endif  // QUARN_VIZ_ASSETS_H_
