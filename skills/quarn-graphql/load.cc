/*
 * Reads a schema file under a size cap and hands its text to BuildSchema, with the file's base
 * name as the prefix of error positions.
 */
#include "load.h"

#include "quarn/fileio.h"

namespace quarn::graphql {

std::string SourceName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Result<Schema> loadSchema(const std::string& path) {
  Result<std::string> text = ReadFile(path, kMaxSchemaBytes);
  const std::string name = SourceName(path);
  if (!text && IsTooLarge(text.error())) {
    // Shifting right by 20 turns bytes into MiB, so the cap prints as 64.
    return Fail(name + ":1:1: the schema file is larger than " + std::to_string(kMaxSchemaBytes >> 20) +
                " MiB");
  }
  if (!text) return std::unexpected(text.error());
  return BuildSchema(*text, name);
}

}  // namespace quarn::graphql
