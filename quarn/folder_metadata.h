// .quarn-metadata.yaml: descriptions people keep beside a source, one text
// per asset key.
#ifndef QUARN_FOLDER_METADATA_H_
#define QUARN_FOLDER_METADATA_H_

#include <map>
#include <string>
#include <string_view>

#include "quarn/status.h"

namespace quarn {

inline constexpr std::string_view kFolderMetadataFile = ".quarn-metadata.yaml";

using FolderMetadata = std::map<std::string, std::string>;

// Empty map when the file does not exist.
Result<FolderMetadata> ReadFolderMetadata(const std::string& dir_path);

// Removes the file when meta is empty (ignoring failure); otherwise writes
// every entry in natural key order.
Status WriteFolderMetadata(const std::string& dir_path, const FolderMetadata& meta);

// Natural order: digit runs compare by value, so file2 < file10.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace quarn

#endif  // QUARN_FOLDER_METADATA_H_
