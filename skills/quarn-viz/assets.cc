/*
 * Finds a compiled-in file by exact name, scanning EmbeddedFiles() in order.
 */
#include "assets.h"

namespace quarn::viz {

const EmbeddedFile* FindEmbedded(std::string_view name) {
  for (const EmbeddedFile& f : EmbeddedFiles()) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

}  // namespace quarn::viz
