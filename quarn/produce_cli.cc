#include "quarn/produce_cli.h"

#include <cstdio>

#include "quarn/fatal.h"

namespace quarn {

void EmitReported(const std::string& out_dir, const FreshConcept& concept_,
                  const RunClock& clock) {
  Result<EmitResult> r = EmitConcept(out_dir, concept_, clock);
  if (!r) Fatal(r.error().message);
  std::string line = r->written ? "Produced concept doc: " : "Unchanged, preserved: ";
  line += r->target;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void WriteIndexReported(const std::string& out_dir, std::string_view index_head,
                        const std::vector<FreshConcept>& concepts) {
  if (Status s = WriteBundleIndex(out_dir, index_head, concepts); !s) Fatal(s.error().message);
  std::fputs("Produced index.md successfully.\n", stdout);
}

void EmitBundle(const std::string& out_dir, const std::vector<FreshConcept>& concepts,
                const RunClock& clock, std::string_view index_head) {
  for (const FreshConcept& c : concepts) EmitReported(out_dir, c, clock);
  WriteIndexReported(out_dir, index_head, concepts);
}

}  // namespace quarn
