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

void EmitBundle(const std::string& out_dir, const std::vector<FreshConcept>& concepts,
                const RunClock& clock, std::string_view index_head);

}  // namespace quarn

#endif  // QUARN_PRODUCE_CLI_H_
