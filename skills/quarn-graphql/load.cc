/*
 * Reads a schema file, applies the size cap and passes the text to BuildSchema with the file's
 * base name, which stands in for the full path in messages.
 */
#include "load.h"

#include "quarn/fileio.h"

namespace quarn::graphql {

std::string sourceName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Result<Schema> loadSchema(const std::string& path) {
  Result<std::string> text = ReadFile(path);
  if (!text) return std::unexpected(text.error());
  const std::string name = sourceName(path);
  // A file of exactly 67108864 bytes still passes.
  if (text->size() > kMaxSchemaBytes) {
    return Fail(name + ":1:1: the schema file is larger than " + std::to_string(kMaxSchemaBytes >> 20) +
                " MiB");
  }
  return BuildSchema(*text, name);
}

}  // namespace quarn::graphql
