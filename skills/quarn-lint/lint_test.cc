/*
 * Checks GateFailures through a table of reports, gates and expected texts. Each report starts as
 * a copy of one that passes the default gate and then changes what its cases need, so a failure
 * points at one condition. The whole list is compared, which pins the wording and the order of the
 * messages as well as their presence.
 */
#include "lint.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarn::lint {
namespace {

TEST(GateFailuresTest, ConditionsAndOrder) {
  LintReport clean;
  clean.total_concepts = clean.enriched_concepts = 2;
  clean.enriched_pct = 100;

  // GateFailures counts the conformance entry; missing_type is filled in to match but is not read
  // by it.
  LintReport types = clean;
  types.missing_type = {"a"};
  types.conformance = {{"concept-missing-type", "a.md", "x"}};

  // Two structural findings surround one type finding, so the expected counts are 2 and 1, and
  // with require_types off only the 2 remain.
  LintReport structural = clean;
  structural.conformance = {{"root-index-quarn-version", "index.md", "x"},
                            {"concept-missing-type", "a.md", "x"},
                            {"concept-unparseable", "b.md", "x"}};

  LintReport broken = clean;
  broken.broken_links = {"a -> x", "b -> y"};

  LintReport low = clean;
  low.enriched_pct = 79.9;
  // Exactly at the threshold of 80 the gate passes, since only a lower percentage fails.
  LintReport rounded_up = clean;
  rounded_up.enriched_pct = 80.0;

  LintReport orphans = clean;
  orphans.orphans = {"a", "b", "c"};

  // Built on structural so that all five conditions fail at once under the gate of the last case.
  LintReport everything = structural;
  everything.broken_links = broken.broken_links;
  everything.enriched_pct = 12.5;
  everything.orphans = orphans.orphans;

  using Lines = std::vector<std::string>;
  // An empty gate means the GateOptions defaults: no minimum, no broken links tolerated, types
  // required, orphans allowed. The reports are held by reference, so they must outlive the table.
  const struct {
    const char* name;
    const LintReport& report;
    GateOptions gate;
    Lines want;
  } cases[] = {
      {"clean", clean, {}, {}},
      {"type", types, {}, {"1 concept(s) missing a type"}},
      {"type off", types, {0, 0, false, false}, {}},
      {"structural", structural, {0, 0, false, false}, {"2 spec-conformance violation(s)"}},
      {"structural and type", structural, {},
       {"2 spec-conformance violation(s)", "1 concept(s) missing a type"}},
      {"broken tolerated", broken, {0, 2, true, false}, {}},
      {"broken", broken, {}, {"2 broken cross-link(s) (max 0)"}},
      {"negative max", clean, {0, -1, true, false}, {"0 broken cross-link(s) (max -1)"}},
      {"below min", low, {80, 0, true, false}, {"79.9% enriched < 80.0% required"}},
      {"min rounded", rounded_up, {80, 0, true, false}, {}},
      {"min fraction", low, {79.95, 0, true, false}, {"79.9% enriched < 80.0% required"}},
      {"min zero", low, {0, 0, true, false}, {}},
      {"min negative", low, {-5, 0, true, false}, {}},
      {"min infinite", low, {std::numeric_limits<double>::infinity(), 0, true, false},
       {"79.9% enriched < +Inf% required"}},
      {"min not a number", low, {std::numeric_limits<double>::quiet_NaN(), 0, true, false}, {}},
      {"orphans lax", orphans, {}, {}},
      {"orphans strict", orphans, {0, 0, true, true}, {"3 orphan concept(s) with no cross-links"}},
      {"all", everything, {50, 1, true, true},
       {"2 spec-conformance violation(s)", "1 concept(s) missing a type",
        "2 broken cross-link(s) (max 1)", "12.5% enriched < 50.0% required",
        "3 orphan concept(s) with no cross-links"}},
  };
  // The case name is printed on a mismatch, as the loop alone would not tell which row failed.
  for (const auto& c : cases) EXPECT_EQ(GateFailures(c.report, c.gate), c.want) << c.name;
}

}  // namespace
}  // namespace quarn::lint
