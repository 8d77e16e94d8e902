/*
 * Converts concept documents between text and records: a YAML header between two boundary lines,
 * then a body that is kept as it is. Reading splits the text, turns the header into a node tree
 * and lets Decoder fill a Frontmatter, gathering the shape errors before the document is refused.
 * Writing goes the other way through EncodeHeader, which leaves out many empty fields and adds
 * keys in its own fixed order. Separate helpers derive trust, staleness and time from a decoded
 * header.
 */
#include "quarn/concept_doc.h"

#include <functional>
#include <optional>

#include "quarn/fileio.h"
#include "quarn/numbers.h"
#include "quarn/yaml.h"
#include "quarn/yaml_emitter.h"

namespace quarn {
namespace {

constexpr std::string_view kBoundaryError = "invalid QUARN concept file format: missing frontmatter boundaries";

// Decodes a node tree into the header records: unknown keys are ignored,
// values of the wrong shape are collected as errors and decoding goes on.
class Decoder {
 public:
  // Faults are reported only here; Record's false also stands for null, so a caller has to look at
  // this list before it uses a record.
  std::vector<std::string> errors;

  // A sequence or mapping is an error, and on either failure the target keeps the value it had.
  void Text(const YamlNode& n, std::string* out) {
    if (n.kind == YamlNode::Kind::kMapping || n.kind == YamlNode::Kind::kSequence) {
      errors.push_back(UnmarshalError(n, "string"));
      return;
    }
    Result<std::string> text = ScalarText(n);
    if (!text) {
      errors.push_back("line " + std::to_string(n.line) + ": " + text.error().message);
      return;
    }
    *out = std::move(*text);
  }

  // Null gives 0. Underscores are dropped before parsing, so 1_000 becomes 1000; a value that
  // ParseInt does not accept falls through to the type error at the end.
  void Int64(const YamlNode& n, int64_t* out) {
    if (n.IsNull()) {
      *out = 0;
      return;
    }
    if (n.kind == YamlNode::Kind::kScalar && ResolvedTag(n) == "!!int") {
      std::string plain;
      for (char c : n.value) {
        if (c != '_') plain += c;
      }
      if (auto v = ParseInt(plain)) {
        *out = *v;
        return;
      }
    }
    errors.push_back(UnmarshalError(n, "int64"));
  }

  void Bool(const YamlNode& n, bool* out) {
    if (n.IsNull()) {
      *out = false;
      return;
    }
    if (n.kind == YamlNode::Kind::kScalar) {
      std::string_view v = n.value;
      // The three spellings of each word are all that pass by tag. What follows compares the value
      // alone, so a yes that resolves to text still counts as true.
      if (ResolvedTag(n) == "!!bool") {
        if (v == "true" || v == "True" || v == "TRUE") return void(*out = true);
        if (v == "false" || v == "False" || v == "FALSE") return void(*out = false);
      }
      // The YAML 1.1 words, accepted where a boolean is expected.
      for (std::string_view w : {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"}) {
        if (v == w) return void(*out = true);
      }
      for (std::string_view w : {"n", "N", "no", "No", "NO", "off", "Off", "OFF"}) {
        if (v == w) return void(*out = false);
      }
    }
    errors.push_back(UnmarshalError(n, "bool"));
  }

  void TextList(const YamlNode& n, std::vector<std::string>* out) {
    List(n, "[]string", out, [this](const YamlNode& item, std::string* s) { Text(item, s); });
  }

  // A mapping decoded by field: returns false for null and wrong shapes.
  bool Record(const YamlNode& n, std::string_view type,
              const std::function<void(std::string_view, const YamlNode&)>& field) {
    // Null is no error, yet it returns false as a wrong shape does; Optional relies on that to
    // leave the field unset.
    if (n.IsNull()) return false;
    if (n.kind != YamlNode::Kind::kMapping) {
      errors.push_back(UnmarshalError(n, type));
      return false;
    }
    // Members come in document order and a repeated key reaches field again, so the later value
    // replaces the earlier one. A key that is itself a list or mapping is skipped without an
    // error.
    for (const auto& [key, value] : n.members) {
      if (key.kind == YamlNode::Kind::kScalar) field(key.value, value);
    }
    return true;
  }

  // Clearing first means null and a wrong shape both leave an empty list. A faulty item records
  // its error and still takes its place, so decoding goes on and later faults are reported in the
  // same pass.
  template <class T, class F>
  void List(const YamlNode& n, std::string_view type, std::vector<T>* out, F item_decoder) {
    out->clear();
    if (n.IsNull()) return;
    if (n.kind != YamlNode::Kind::kSequence) {
      errors.push_back(UnmarshalError(n, type));
      return;
    }
    for (const YamlNode& item : n.items) {
      T value{};
      item_decoder(item, &value);
      out->push_back(std::move(value));
    }
  }

  // The result of Record is not used, so a null item leaves an entry with default fields in the
  // list.
  void Verified(const YamlNode& n, VerifiedEntry* e) {
    Record(n, "quarn.VerifiedEntry", [&](std::string_view k, const YamlNode& v) {
      if (k == "by") Text(v, &e->by);
      if (k == "at") Text(v, &e->at);
    });
  }

  void Source(const YamlNode& n, SourceEntry* s) {
    Record(n, "quarn.SourceEntry", [&](std::string_view k, const YamlNode& v) {
      if (k == "id") Text(v, &s->id);
      if (k == "resource") Text(v, &s->resource);
      if (k == "title") Text(v, &s->title);
      if (k == "author") Text(v, &s->author);
      if (k == "usage_count") Int64(v, &s->usage_count);
      if (k == "last_modified") Text(v, &s->last_modified);
    });
  }

  void Parameter(const YamlNode& n, ParameterEntry* p) {
    Record(n, "quarn.ParameterEntry", [&](std::string_view k, const YamlNode& v) {
      if (k == "name") Text(v, &p->name);
      if (k == "type") Text(v, &p->type);
      if (k == "required") Bool(v, &p->required);
    });
  }

  // Fills a local value and stores it only when the node is a mapping. An empty mapping therefore
  // gives a present record with default fields, while null gives none.
  template <class T, class F>
  void Optional(const YamlNode& n, std::string_view type, std::optional<T>* out, F fields) {
    T value{};
    if (Record(n, type, [&](std::string_view k, const YamlNode& v) { fields(k, v, &value); })) {
      *out = std::move(value);
    } else {
      out->reset();
    }
  }

  void Header(const YamlNode& root, Frontmatter* fm) {
    Record(root, "quarn.Frontmatter", [&](std::string_view k, const YamlNode& v) { Field(k, v, fm); });
  }

 private:
  // The tests are independent and not chained; a key that matches none of them leaves no trace, so
  // it is also absent when the record is written again.
  void Field(std::string_view k, const YamlNode& v, Frontmatter* fm) {
    if (k == "type") Text(v, &fm->type);
    if (k == "title") Text(v, &fm->title);
    if (k == "description") Text(v, &fm->description);
    if (k == "resource") Text(v, &fm->resource);
    if (k == "tags") TextList(v, &fm->tags);
    if (k == "generated") {
      Optional(v, "quarn.GeneratedInfo", &fm->generated, [&](std::string_view f, const YamlNode& x, GeneratedInfo* g) {
        if (f == "by") Text(x, &g->by);
        if (f == "at") Text(x, &g->at);
      });
    }
    if (k == "verified") {
      // A list of entries, or one entry alone; any other scalar is ignored.
      fm->verified.clear();
      if (v.kind == YamlNode::Kind::kSequence) {
        List(v, "[]quarn.VerifiedEntry", &fm->verified,
             [this](const YamlNode& item, VerifiedEntry* e) { Verified(item, e); });
      } else if (v.kind == YamlNode::Kind::kMapping) {
        VerifiedEntry e;
        Verified(v, &e);
        fm->verified.push_back(std::move(e));
      }
    }
    if (k == "sources") {
      List(v, "[]quarn.SourceEntry", &fm->sources, [this](const YamlNode& item, SourceEntry* s) { Source(item, s); });
    }
    if (k == "usage_window") {
      Optional(v, "quarn.UsageWindow", &fm->usage_window, [&](std::string_view f, const YamlNode& x, UsageWindow* w) {
        if (f == "from") Text(x, &w->from);
        if (f == "to") Text(x, &w->to);
      });
    }
    if (k == "status") Text(v, &fm->status);
    if (k == "stale_after") Text(v, &fm->stale_after);
    if (k == "runtime") Text(v, &fm->runtime);
    if (k == "parameters") {
      List(v, "[]quarn.ParameterEntry", &fm->parameters,
           [this](const YamlNode& item, ParameterEntry* p) { Parameter(item, p); });
    }
    if (k == "computation") Text(v, &fm->computation);
    if (k == "executor") {
      Optional(v, "quarn.ExecutorInfo", &fm->executor, [&](std::string_view f, const YamlNode& x, ExecutorInfo* e) {
        if (f == "resource") Text(x, &e->resource);
        if (f == "receipt") TextList(x, &e->receipt);
      });
    }
    if (k == "attester") {
      Optional(v, "quarn.AttesterInfo", &fm->attester, [&](std::string_view f, const YamlNode& x, AttesterInfo* a) {
        if (f == "resource") Text(x, &a->resource);
      });
    }
    if (k == "timestamp") Text(v, &fm->timestamp);
    if (k == "content_hash") Text(v, &fm->content_hash);
    if (k == "enriched_against") Text(v, &fm->enriched_against);
    if (k == "quarn_version") Text(v, &fm->quarn_version);
  }
};

// Finds the first two occurrences of the boundary; false when there are
// fewer than two.
bool SplitAt(std::string_view text, std::string_view boundary, std::string_view* header, std::string_view* body) {
  // For "---\ntype: x\n---\nBody" this gives the header "type: x\n" and the body "Body". Both are
  // views into text, which must outlive them, and neither is set on failure.
  size_t first = text.find(boundary);
  if (first == std::string_view::npos) return false;
  size_t second = text.find(boundary, first + boundary.size());
  if (second == std::string_view::npos) return false;
  *header = text.substr(first + boundary.size(), second - first - boundary.size());
  *body = text.substr(second + boundary.size());
  return true;
}

// Absent and empty text are the same in a written header: an empty value gets no key.
void AddText(YamlValue& map, std::string_view key, const std::string& value) {
  if (!value.empty()) map.Add(key, YamlValue::Text(value));
}

void AddTextList(YamlValue& map, std::string_view key, const std::vector<std::string>& values) {
  if (values.empty()) return;
  YamlValue& list = map.Add(key, YamlValue::Sequence());
  for (const std::string& v : values) list.Append(YamlValue::Text(v));
}

YamlValue EncodeHeader(const Frontmatter& fm) {
  YamlValue top = YamlValue::Mapping();
  AddText(top, "type", fm.type);
  AddText(top, "title", fm.title);
  AddText(top, "description", fm.description);
  AddText(top, "resource", fm.resource);
  AddTextList(top, "tags", fm.tags);
  if (fm.generated) {
    YamlValue& g = top.Add("generated", YamlValue::Mapping());
    // Written even when empty, unlike the fields that go through AddText, so the key is present in
    // each generated record.
    g.Add("by", YamlValue::Text(fm.generated->by));
    AddText(g, "at", fm.generated->at);
  }
  if (!fm.verified.empty()) {
    YamlValue& list = top.Add("verified", YamlValue::Sequence());
    for (const VerifiedEntry& e : fm.verified) {
      YamlValue& item = list.Append(YamlValue::Mapping());
      item.Add("by", YamlValue::Text(e.by));
      AddText(item, "at", e.at);
    }
  }
  if (!fm.sources.empty()) {
    YamlValue& list = top.Add("sources", YamlValue::Sequence());
    for (const SourceEntry& s : fm.sources) {
      YamlValue& item = list.Append(YamlValue::Mapping());
      AddText(item, "id", s.id);
      item.Add("resource", YamlValue::Text(s.resource));
      AddText(item, "title", s.title);
      AddText(item, "author", s.author);
      // Zero is left out, so a count of 0 and no count look alike in the file; required below is
      // likewise written only when true.
      if (s.usage_count != 0) item.Add("usage_count", YamlValue::Int(s.usage_count));
      AddText(item, "last_modified", s.last_modified);
    }
  }
  if (fm.usage_window) {
    YamlValue& w = top.Add("usage_window", YamlValue::Mapping());
    AddText(w, "from", fm.usage_window->from);
    AddText(w, "to", fm.usage_window->to);
  }
  AddText(top, "status", fm.status);
  AddText(top, "stale_after", fm.stale_after);
  AddText(top, "runtime", fm.runtime);
  if (!fm.parameters.empty()) {
    YamlValue& list = top.Add("parameters", YamlValue::Sequence());
    for (const ParameterEntry& p : fm.parameters) {
      YamlValue& item = list.Append(YamlValue::Mapping());
      item.Add("name", YamlValue::Text(p.name));
      item.Add("type", YamlValue::Text(p.type));
      if (p.required) item.Add("required", YamlValue::Bool(true));
    }
  }
  AddText(top, "computation", fm.computation);
  if (fm.executor) {
    YamlValue& e = top.Add("executor", YamlValue::Mapping());
    AddText(e, "resource", fm.executor->resource);
    AddTextList(e, "receipt", fm.executor->receipt);
  }
  if (fm.attester) {
    YamlValue& a = top.Add("attester", YamlValue::Mapping());
    AddText(a, "resource", fm.attester->resource);
  }
  AddText(top, "timestamp", fm.timestamp);
  AddText(top, "content_hash", fm.content_hash);
  AddText(top, "enriched_against", fm.enriched_against);
  AddText(top, "quarn_version", fm.quarn_version);
  return top;
}

// Reads exactly YYYY-MM-DD into a comparable number, or -1.
long ParseCalendarDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return -1;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[i] < '0' || s[i] > '9') return -1;
  }
  auto num = [&](size_t pos, size_t len) {
    long v = 0;
    for (size_t i = pos; i < pos + len; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  long year = num(0, 4), month = num(5, 2), day = num(8, 2);
  // February has 29 here and the leap test below narrows it: 2023-02-29 passes the table and is
  // then refused. By the century rule 1900 is no leap year and 2000 is one.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return -1;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return -1;
  // 2026-03-02 becomes 20260302. Such numbers order as the dates do, but their difference is not a
  // count of days.
  return year * 10000 + month * 100 + day;
}

}  // namespace

// One human entry anywhere in the list outranks the others, whatever their order. The prefix is
// matched with its case.
std::string GetTrustTier(const Frontmatter& fm) {
  if (fm.verified.empty()) return "unverified";
  for (const VerifiedEntry& e : fm.verified) {
    if (e.by.starts_with("human:")) return "human-reviewed";
  }
  return "machine-confirmed";
}

bool IsStale(const Frontmatter& fm, std::time_t now) {
  // An empty or malformed date counts as not stale.
  long stale = ParseCalendarDate(fm.stale_after);
  if (stale < 0) return false;
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return false;
  // tm_year counts from 1900 and tm_mon from 0. The day is the local one, and the document is
  // already stale on the stale_after day itself.
  long today = (local.tm_year + 1900L) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  return today >= stale;
}

// The generated time wins when it has text; otherwise the result is the timestamp, which may be
// empty. The text is not checked as a date.
std::string GetEffectiveTimestamp(const Frontmatter& fm) {
  if (fm.generated && !fm.generated->at.empty()) return fm.generated->at;
  return fm.timestamp;
}

Result<ConceptDoc> ParseConceptDoc(std::string_view text) {
  std::string_view header, body;
  // In a CR LF document no "---" is directly followed by an LF, so the first split fails and the
  // second takes over. Both boundaries must have the same line ending.
  if (!SplitAt(text, "---\n", &header, &body) && !SplitAt(text, "---\r\n", &header, &body)) {
    return Fail(std::string(kBoundaryError));
  }
  ConceptDoc doc;
  // The plain headers that the producers write take the fast reader; any
  // other header, and one whose decoding finds a fault, is read by libyaml,
  // whose errors are the ones reported.
  Decoder decoder;
  std::optional<YamlNode> simple = ParseSimpleYaml(header);
  if (simple) decoder.Header(*simple, &doc.frontmatter);
  if (!simple || !decoder.errors.empty()) {
    Result<YamlNode> root = ParseYaml(header);
    if (!root) return std::unexpected(root.error());
    // The fast pass may have left fields and errors behind; both are reset so that the outcome
    // rests on the second reading alone.
    doc.frontmatter = Frontmatter{};
    decoder = Decoder{};
    decoder.Header(*root, &doc.frontmatter);
    if (!decoder.errors.empty()) return std::unexpected(UnmarshalErrors(decoder.errors));
  }
  doc.body = std::string(body);
  return doc;
}

Result<ConceptDoc> ReadConceptDoc(const std::string& path) {
  Result<std::string> data = ReadFile(path);
  if (!data) return std::unexpected(data.error());
  return ParseConceptDoc(*data);
}

Result<std::string> EncodeFrontmatter(const Frontmatter& fm) { return EmitYaml(EncodeHeader(fm)); }

// Boundaries are written with LF whatever the document was read with. Nothing is put between the
// header and the second boundary, so the emitted header must end with its own LF.
Result<std::string> RenderConceptDoc(const Frontmatter& fm, std::string_view body) {
  Result<std::string> header = EncodeFrontmatter(fm);
  if (!header) return header;
  constexpr std::string_view kBoundary = "---\n";
  std::string text;
  text.reserve(2 * kBoundary.size() + header->size() + body.size());
  text += kBoundary;
  text += *header;
  text += kBoundary;
  text += body;
  return text;
}

Result<std::string> RenderConceptDoc(const ConceptDoc& doc) {
  return RenderConceptDoc(doc.frontmatter, doc.body);
}

// Rendering comes first, so a header that cannot be encoded leaves the file at path as it was.
Status WriteConceptDoc(const std::string& path, const ConceptDoc& doc) {
  Result<std::string> text = RenderConceptDoc(doc);
  if (!text) return std::unexpected(text.error());
  return WriteFileAtomic(path, *text);
}

}  // namespace quarn
