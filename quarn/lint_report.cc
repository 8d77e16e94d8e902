/*
 * Prints one finished scan result either as text or as JSON. Both forms only read the report:
 * percentages and list order are taken as they come, and the numbers shown for lists are the list
 * sizes. The text form leaves out sections that have nothing to show, while the JSON form writes
 * the same keys for every report, building a tree and letting the JSON writer handle layout and
 * escaping.
 */
#include "quarn/lint_report.h"

#include <cstdio>

#include "quarn/json_writer.h"
#include "quarn/text.h"

namespace quarn {
namespace {

std::string Count(size_t n) { return std::to_string(n); }

Json StringList(const std::vector<std::string>& items) {
  // An empty list becomes null rather than [], so readers of the JSON must accept both null and an
  // array.
  if (items.empty()) return Json::Null();
  Json list = Json::MakeArray();
  for (const std::string& item : items) list.Push(Json::String(item));
  return list;
}

Json FindingList(const std::vector<Finding>& findings) {
  if (findings.empty()) return Json::Null();
  Json list = Json::MakeArray();
  for (const Finding& f : findings) {
    Json obj = Json::MakeObject();
    obj.Set("rule", Json::String(f.rule))
        .Set("path", Json::String(f.path))
        .Set("detail", Json::String(f.detail));
    list.Push(std::move(obj));
  }
  return list;
}

}  // namespace

std::string TextReport(const LintReport& r) {
  std::string out;
  // The summary line repeats counts that also appear below, so it can be read alone. Conformance
  // is counted here even when it is zero and its own section is left out.
  out += "bundle is " + FormatOneDecimal(r.enriched_pct) + "% enriched (placeholders: " +
         std::to_string(r.placeholders) + ", broken links: " + Count(r.broken_links.size()) +
         ", orphans: " + Count(r.orphans.size()) + ", conformance: " +
         Count(r.conformance.size()) + ")\n";
  out += "- concepts: " + std::to_string(r.total_concepts) + " (" +
         std::to_string(r.enriched_concepts) + " enriched, " + std::to_string(r.placeholders) +
         " placeholder)\n";
  // With no columns there is no ratio to report, so the line is dropped instead of showing 0/0.
  if (r.columns_total > 0) {
    out += "- columns commented: " + std::to_string(r.columns_commented) + "/" +
           std::to_string(r.columns_total) + " (" + FormatOneDecimal(r.columns_commented_pct) + "%)\n";
  }
  out += "- concepts missing type: " + Count(r.missing_type.size()) + "\n";
  out += "- orphan nodes (no cross-links): " + Count(r.orphans.size()) + "\n";
  out += "- broken cross-links: " + Count(r.broken_links.size()) + "\n";
  // Links are listed without a guard: an empty list leaves just the count line, which is printed
  // in any case.
  for (const std::string& link : r.broken_links) out += "    " + link + "\n";
  if (!r.conformance.empty()) {
    out += "- conformance violations: " + Count(r.conformance.size()) + "\n";
    for (const Finding& f : r.conformance) {
      out += "    [" + f.rule + "] " + f.path + ": " + f.detail + "\n";
    }
  }
  if (!r.enrich_first.empty()) {
    out += "- enrich first (most-referenced placeholders): " + Count(r.enrich_first.size()) + "\n";
    for (const std::string& id : r.enrich_first) out += "    " + id + "\n";
  }
  return out;
}

std::string JsonReport(const LintReport& r) {
  Json obj = Json::MakeObject();
  // Members are printed in the order they are set, so moving a call here changes the output that
  // the tests compare in full.
  obj.Set("total_concepts", Json::Int(r.total_concepts))
      .Set("placeholders", Json::Int(r.placeholders))
      .Set("enriched_concepts", Json::Int(r.enriched_concepts))
      .Set("enriched_pct", Json::Float(r.enriched_pct))
      .Set("columns_total", Json::Int(r.columns_total))
      .Set("columns_commented", Json::Int(r.columns_commented))
      .Set("columns_commented_pct", Json::Float(r.columns_commented_pct))
      .Set("broken_links", StringList(r.broken_links))
      .Set("missing_type", StringList(r.missing_type))
      .Set("orphans", StringList(r.orphans))
      .Set("enrich_first", StringList(r.enrich_first))
      .Set("conformance", FindingList(r.conformance));
  // The indented layout ends without a line break, so the final one is added here.
  return obj.Indented() + "\n";
}

}  // namespace quarn
