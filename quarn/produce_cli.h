// The program side of a produce run: emits every concept in order with the
// report lines ("Unchanged, preserved: ...", "Produced concept doc: ...")
// and writes index.md ("Produced index.md successfully."); any error is
// the run's fatal message.
#ifndef QUARN_PRODUCE_CLI_H_
#define QUARN_PRODUCE_CLI_H_

#include <string>
#include <string_view>
#include <vector>

#include "quarn/emission.h"

namespace quarn {

// The two halves of EmitBundle, for producers that build each concept
// just before it is emitted (a source error then stops the run with the
// concepts before it already written). The index needs only each
// concept's index_line.
void EmitReported(const std::string& out_dir, const FreshConcept& concept_,
                  const RunClock& clock);
void WriteIndexReported(const std::string& out_dir, std::string_view index_head,
                        const std::vector<FreshConcept>& concepts);

void EmitBundle(const std::string& out_dir, const std::vector<FreshConcept>& concepts,
                const RunClock& clock, std::string_view index_head);

}  // namespace quarn

#endif  // QUARN_PRODUCE_CLI_H_
