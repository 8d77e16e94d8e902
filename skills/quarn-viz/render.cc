// The render command: model, cross-links, optional diff and federation,
// the page and its body fragments on disk, and the one summary line.
#include <map>
#include <string>

#include "crosslinks.h"
#include "diff.h"
#include "emit.h"
#include "model.h"
#include "options.h"
#include "quarn/cli.h"
#include "quarn/fatal.h"
#include "quarn/fileio.h"
#include "quarn/text.h"

namespace quarn::viz {
namespace {

// Standard output first, so that the warning follows what was printed before.
void warnToStderr(const std::string& line) {
  FlushStdout();
  WriteStderr(line);
}

// The file in a fragment folder that names the page owning the fragments.
// Fragment paths all end in ".html", so it never collides with one.
constexpr std::string_view kOwnerFile = ".quarn-page";

// Pages rendered into one folder share its "_quarn/" folder. Fragments of
// another page there would be overwritten, and that page would show this
// page's bodies, so the render stops before it writes anything. A folder
// without an owner record (written before pages recorded themselves) is
// taken over.
void checkFragmentOwner(const std::string& out, const std::string& dir, const std::string& owner_file) {
  Result<std::string> owner = ReadFile(owner_file);
  if (!owner) return;
  const std::string name(TrimSpace(*owner));
  if (name.empty() || name == BaseName(out)) return;
  Fatal("Refusing to write fragments into " + dir + ": it holds the fragments of " +
        JoinPath(DirName(out), name) + ", not of " + out + "; render the page into another folder");
}

Model buildLinked(const std::string& path, const std::string& failure_prefix) {
  Result<Model> model = BuildModel(path, warnToStderr);
  if (!model) Fatal(failure_prefix + model.error().message);
  addCrossLinks(*model);
  return std::move(*model);
}

}  // namespace

int Render(const RenderOptions& options) {
  Model model = buildLinked(options.bundle, "Failed to read bundle: ");

  if (!options.diff.empty()) {
    Model older = buildLinked(options.diff, "Failed to read diff bundle " + options.diff + ": ");
    ComputeDiff(model, older);
  }

  if (!options.bundles.empty()) {
    std::map<std::string, Model> others;
    for (std::string_view raw : Split(options.bundles, ",")) {
      const std::string entry(TrimSpace(raw));
      if (entry.empty()) continue;
      Model other = buildLinked(entry, "Failed to read federated bundle " + entry + ": ");
      others.insert_or_assign(BaseName(entry), std::move(other));
    }
    Federate(BaseName(options.bundle), model, others);
  }

  Result<Page> page = Emit(model, options);
  if (!page) Fatal("Failed to render: " + page.error().message);

  const std::string out = options.out.empty() ? JoinPath(options.bundle, "index.html") : options.out;
  const std::string out_dir = DirName(out);
  const std::string fragment_dir = JoinPath(out_dir, "_quarn");
  const std::string owner = JoinPath(fragment_dir, std::string(kOwnerFile));
  if (!page->fragments.empty()) checkFragmentOwner(out, fragment_dir, owner);
  if (Status s = WriteFileInPlace(out, page->html); !s) {
    Fatal("Failed to write " + out + ": " + s.error().message);
  }
  page->html.clear();

  if (!page->fragments.empty()) {
    if (Status s = MakeDirs(fragment_dir); !s) {
      Fatal("Failed to create fragment dir: " + s.error().message);
    }
    if (Status s = WriteFileInPlace(owner, BaseName(out) + "\n"); !s) {
      Fatal("Failed to write " + owner + ": " + s.error().message);
    }
  }
  // Fragments come sorted, so those of one folder follow each other and
  // the folder is made once.
  std::string made_dir;
  for (const auto& [rel, body] : page->fragments) {
    const std::string path = JoinPath(out_dir, rel);
    if (std::string dir = DirName(path); dir != made_dir) {
      if (Status s = MakeDirs(dir); !s) Fatal("Failed to create fragment dir: " + s.error().message);
      made_dir = std::move(dir);
    }
    if (Status s = WriteFileInPlace(path, body); !s) {
      Fatal("Failed to write fragment " + path + ": " + s.error().message);
    }
  }

  const std::string mode = page->fragments.empty()
                               ? "single-file"
                               : "lazy (" + std::to_string(page->fragments.size()) + " fragments)";
  WriteStdoutFlushed("Rendered " + std::to_string(model.concepts.size()) + " concepts to " + out + " [" +
                     mode + "]\n");
  return 0;
}

}  // namespace quarn::viz
