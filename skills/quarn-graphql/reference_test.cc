// Differential test against the reference GraphQL implementation: for every
// schema of the corpus and for real published schemas, our loader and the
// reference must both accept or both reject. The reference and the real
// schemas come from tests/graphql/node_modules (installed from the
// committed lock file); without them the test is skipped.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "load.h"

namespace quarn::graphql {
namespace {

const std::string kDir = std::string(QUARN_SOURCE_DIR) + "/tests/graphql";

// Real schemas from npm packages, with the verdict both sides must reach.
const std::map<std::string, bool> kRealSchemas = {
    {"node_modules/gh-valid/schema.graphql", true},
    // This release of GitHub's schema defines a field twice.
    {"node_modules/gh-dup/schema.graphql", false},
    {"node_modules/@cardano-graphql/client-ts/api/cardano-db-hasura/schema.graphql", true},
    {"node_modules/@digdir/dialogporten-schema/schema.verified.graphql", true},
};

std::string ShellQuote(const std::string& s) {
  std::string out(1, '\'');
  for (char c : s) {
    if (c == '\'') {
      out.append("'\\''");
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

// path -> accepted, as the reference sees it.
std::map<std::string, bool> RunReference(const std::vector<std::string>& paths) {
  std::string cmd = "cd ";
  cmd.append(ShellQuote(kDir)).append(" && node reference.js");
  for (const std::string& p : paths) cmd.append(1, ' ').append(ShellQuote(p));
  std::map<std::string, bool> out;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return out;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  pclose(pipe);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    out[line.substr(0, tab)] = line.compare(tab + 1, 6, "ACCEPT") == 0;
  }
  return out;
}

TEST(Reference, SameVerdictsAsGraphqlJs) {
  if (!std::filesystem::exists(kDir + "/node_modules/graphql/package.json") ||
      std::system("node --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the reference implementation is not installed (run scripts/deps.sh)";
  }
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::directory_iterator(kDir + "/corpus")) {
    if (e.path().extension() == ".graphql") paths.push_back("corpus/" + e.path().filename().string());
  }
  for (const auto& [path, accepted] : kRealSchemas) {
    ASSERT_TRUE(std::filesystem::exists(kDir + "/" + path)) << path;
    paths.push_back(path);
  }
  const std::map<std::string, bool> reference = RunReference(paths);
  ASSERT_EQ(reference.size(), paths.size()) << "the reference did not judge every file";
  int accepted = 0, rejected = 0;
  for (const std::string& path : paths) {
    const Result<Schema> ours = loadSchema(kDir + "/" + path);
    EXPECT_EQ(ours.has_value(), reference.at(path))
        << path << ": ours " << (ours ? std::string("accepts") : ours.error().message);
    (ours ? accepted : rejected)++;
  }
  for (const auto& [path, want] : kRealSchemas) EXPECT_EQ(reference.at(path), want) << path;
  EXPECT_GE(accepted, 8);
  EXPECT_GE(rejected, 60);
}

}  // namespace
}  // namespace quarn::graphql
