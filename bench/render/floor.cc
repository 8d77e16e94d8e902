// The floor of the render benchmark: the Markdown step alone, md4c's parser
// with quarn-viz's HTML writer over the same bodies, nothing else. Also
// writes the pathological corpus as one-concept bundles for the timing of
// those shapes.
//
//   floor render <bodies-file>   bodies separated by NUL bytes; prints the
//                                best of three passes in seconds
//   floor corpus <dir>           writes <dir>/<shape>/<shape>.md per shape
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "markdown.h"
#include "pathological_corpus.h"

namespace {

int renderBodies(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  std::vector<std::string_view> bodies;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    bodies.push_back(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  double best = 1e9;
  size_t bytes = 0;
  for (int pass = 0; pass < 3; ++pass) {
    const auto t0 = std::chrono::steady_clock::now();
    bytes = 0;
    for (std::string_view body : bodies) bytes += quarn::viz::MarkdownToHtml(body)->size();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::fprintf(stderr, "floor: %zu bodies, %zu bytes of HTML\n", bodies.size(), bytes);
  std::printf("%.3f\n", best);
  return 0;
}

int writeCorpus(const char* dir) {
  for (const quarn::testing::Shape& shape : quarn::testing::PathologicalCorpus()) {
    const std::filesystem::path bundle = std::filesystem::path(dir) / shape.name;
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / (shape.name + ".md"), std::ios::binary)
        << "---\ntype: note\ndescription: A pathological body\n---\n" << shape.body << "\n";
    std::cout << shape.name << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "render") return renderBodies(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "corpus") return writeCorpus(argv[2]);
  std::fprintf(stderr, "usage: floor render <bodies-file> | floor corpus <dir>\n");
  return 2;
}
