// Folder metadata: natural key order is a strict weak order on any keys
// (irreflexive, asymmetric, transitive, with transitive equivalence), a
// written map reads back whole with its keys in that order, and any file
// the reader accepts is written back so that it reads the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_tempdir.h"
#include "quarn/fileio.h"
#include "quarn/folder_metadata.h"
#include "quarn/yaml.h"

namespace {

using quarn::FolderMetadata;
using quarn::NaturalLess;
using quarn::fuzz::Escaped;

std::string Keys(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) {
    out += '[';
    out += Escaped(k);
    out += "] ";
  }
  return out;
}

void CheckOrder(const std::vector<std::string>& keys) {
  const size_t n = keys.size();
  std::vector<std::vector<char>> less(n, std::vector<char>(n));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) less[i][j] = NaturalLess(keys[i], keys[j]);
  }
  for (size_t i = 0; i < n; ++i) {
    FUZZ_CHECK(!less[i][i], Keys({keys[i]}));
    for (size_t j = 0; j < n; ++j) {
      FUZZ_CHECK(!(less[i][j] && less[j][i]), Keys({keys[i], keys[j]}));
      if (keys[i] == keys[j]) continue;
      const bool ij_equivalent = !less[i][j] && !less[j][i];
      for (size_t k = 0; k < n; ++k) {
        FUZZ_CHECK(!(less[i][j] && less[j][k] && !less[i][k]), Keys({keys[i], keys[j], keys[k]}));
        FUZZ_CHECK(!(ij_equivalent && !less[j][k] && !less[k][j] && (less[i][k] || less[k][i])),
                   Keys({keys[i], keys[j], keys[k]}));
      }
    }
  }
}

// Writes meta, reads it back, and checks that the file lists its keys in
// natural order.
void CheckWriteRead(const std::string& dir, const FolderMetadata& meta) {
  quarn::Status written = quarn::WriteFolderMetadata(dir, meta);
  FUZZ_CHECK(written.has_value(), written.error().message);
  quarn::Result<FolderMetadata> back = quarn::ReadFolderMetadata(dir);
  std::string file = quarn::ReadFile(quarn::JoinPath(dir, quarn::kFolderMetadataFile)).value_or("");
  FUZZ_CHECK(back.has_value(), back.error().message + "\n" + Escaped(file));
  FUZZ_CHECK(*back == meta, Escaped(file));
  if (meta.empty()) return;
  quarn::Result<quarn::YamlNode> tree = quarn::ParseYaml(file);
  FUZZ_CHECK(tree.has_value() && tree->members.size() == meta.size(), Escaped(file));
  for (size_t i = 1; i < tree->members.size(); ++i) {
    std::string a = *quarn::ScalarText(tree->members[i - 1].first);
    std::string b = *quarn::ScalarText(tree->members[i].first);
    FUZZ_CHECK(!NaturalLess(b, a), Escaped(file));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quarn::fuzz::Input in(data, size);
  std::vector<std::string> keys;
  FolderMetadata meta;
  for (size_t i = 0, n = in.Below(12); i < n; ++i) {
    keys.push_back(in.Text(32));
    meta[keys.back()] = in.Text(32);
  }
  CheckOrder(keys);
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end(), NaturalLess);
  for (size_t i = 1; i < sorted.size(); ++i) FUZZ_CHECK(!NaturalLess(sorted[i], sorted[i - 1]), Keys(sorted));

  const std::string& dir = quarn::fuzz::ScratchDir();
  CheckWriteRead(dir, meta);

  // The rest of the input as a metadata file someone wrote.
  const std::string path = quarn::JoinPath(dir, quarn::kFolderMetadataFile);
  quarn::Status stored = quarn::WriteFileAtomic(path, in.Rest());
  FUZZ_CHECK(stored.has_value(), stored.error().message);
  quarn::Result<FolderMetadata> read = quarn::ReadFolderMetadata(dir);
  if (read) CheckWriteRead(dir, *read);
  return 0;
}
