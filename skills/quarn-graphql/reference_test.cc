// Differential test against the reference GraphQL implementation: for every
// schema of the corpus and for real published schemas, our loader and the
// reference must both accept or both reject. The reference and the real
// schemas come from tests/graphql/node_modules (installed from the
// committed lock file); without them the test is skipped.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lexer.h"
#include "load.h"
#include "quarn/fileio.h"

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

bool ReferenceInstalled() {
  return std::filesystem::exists(kDir + "/node_modules/graphql/package.json") &&
         std::system("node --version >/dev/null 2>&1") == 0;
}

TEST(Reference, SameVerdictsAsGraphqlJs) {
  if (!ReferenceInstalled()) GTEST_SKIP() << "the reference implementation is not installed (run scripts/deps.sh)";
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

// The tokens of a valid schema, in order.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> out;
  Lexer lexer(text);
  Token t;
  SyntaxError e;
  while (lexer.Next(&t, &e) && t.kind != Tok::kEof) out.emplace_back(t.raw);
  return out;
}

// Small edits of valid schemas (a token dropped, doubled, replaced by
// another token of the file, or two tokens swapped), made by a fixed
// pseudo-random sequence, judged by both sides. Most edits break the
// syntax, many break a validation rule, some keep the schema valid.
TEST(Reference, SameVerdictsOnEditedSchemas) {
  if (!ReferenceInstalled()) GTEST_SKIP() << "the reference implementation is not installed (run scripts/deps.sh)";
  std::vector<std::string> sources;
  for (const char* name : {"corpus/valid-everything.graphql", "corpus/valid-covariance.graphql",
                           "corpus/valid-default-roots.graphql", "shop/schema.graphql"}) {
    const Result<std::string> text = ReadFile(kDir + "/" + name);
    ASSERT_TRUE(text) << text.error().message;
    sources.push_back(*text);
  }
  std::string dir = (std::filesystem::temp_directory_path() / "quarn-graphql-mutants-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  uint64_t state = 20261218;
  auto next = [&](size_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>((state >> 33) % n);
  };
  std::vector<std::string> paths;
  for (int i = 0; i < 400; ++i) {
    std::vector<std::string> toks = Tokens(sources[i % sources.size()]);
    const size_t a = next(toks.size()), b = next(toks.size());
    switch (next(4)) {
      case 0: toks.erase(toks.begin() + a); break;
      case 1: toks.insert(toks.begin() + a, toks[b]); break;
      case 2: toks[a] = toks[b]; break;
      default: std::swap(toks[a], toks[b]); break;
    }
    std::string text;
    for (const std::string& t : toks) text.append(t).push_back('\n');
    const std::string path = dir + "/m" + std::to_string(i) + ".graphql";
    ASSERT_TRUE(WriteFileAtomic(path, text));
    paths.push_back(path);
  }
  const std::map<std::string, bool> reference = RunReference(paths);
  ASSERT_EQ(reference.size(), paths.size()) << "the reference did not judge every file";
  int accepted = 0, compared = 0;
  for (const std::string& path : paths) {
    const Result<Schema> ours = loadSchema(path);
    // Two deliberate differences: the reference ignores operations in a
    // schema file, and silently keeps a standard scalar that a schema
    // redefines as another kind; both are errors here.
    if (!ours && (ours.error().message.find("operations and fragments cannot appear") != std::string::npos ||
                  ours.error().message.find("is a built-in type and cannot be redefined") != std::string::npos)) {
      continue;
    }
    ++compared;
    accepted += ours.has_value();
    EXPECT_EQ(ours.has_value(), reference.at(path))
        << path << ": ours " << (ours ? std::string("accepts") : ours.error().message);
  }
  std::filesystem::remove_all(dir);
  EXPECT_GE(compared, 380);
  EXPECT_GE(accepted, 20);
}

}  // namespace
}  // namespace quarn::graphql
