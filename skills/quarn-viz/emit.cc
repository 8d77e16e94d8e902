/*
 * Turns a model into the finished viewer page. Emit marks coverage on the nodes, builds the reader
 * documents, serializes graph and documents into one JSON string, chooses the library block and
 * expands the page template with the results. The JSON is written by hand: each object starts its
 * own "first" flag and hands it to the append helpers, which place the commas. A missing offline
 * library or a template error is returned to the caller, by which time the coverage marks in the
 * model are already set.
 */
#include "emit.h"

#include "assets.h"
#include "quarn/placeholder.h"
#include "quarn/json_writer.h"
#include "template.h"

namespace quarn::viz {
namespace {

// A name that is not compiled in gives an empty view rather than an error.
std::string_view asset(std::string_view name) {
  const EmbeddedFile* f = FindEmbedded(name);
  return f == nullptr ? std::string_view() : f->data;
}

// Call this only once a value is certain to follow. The flag belongs to a single object and has to
// be true when that object opens; it is what keeps a comma from preceding the first key.
void appendKey(std::string& out, std::string_view key, bool& first) {
  if (!first) out += ',';
  first = false;
  AppendJsonString(out, key);
  out += ':';
}

// An omitted field returns before touching the flag, so the next field written still knows whether
// it is the first. Pass false for omit_empty where the key has to be present even with an empty
// value.
void appendString(std::string& out, std::string_view key, std::string_view value, bool& first,
                  bool omit_empty) {
  if (omit_empty && value.empty()) return;
  appendKey(out, key, first);
  AppendJsonString(out, value);
}

// False is expressed by leaving the key out, so whoever reads the JSON has to take a missing key
// as false.
void appendBool(std::string& out, std::string_view key, bool value, bool& first) {
  if (!value) return;
  appendKey(out, key, first);
  out += "true";
}

// Zero is dropped only on request; the degree and the profile counts ask for it to be kept, so a
// count of 0 appears as 0.
void appendInt(std::string& out, std::string_view key, int64_t value, bool& first, bool omit_zero) {
  if (omit_zero && value == 0) return;
  appendKey(out, key, first);
  out += std::to_string(value);
}

void appendTags(std::string& out, const std::vector<std::string>& tags, bool& first) {
  if (tags.empty()) return;
  appendKey(out, "tags", first);
  out += '[';
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i) out += ',';
    AppendJsonString(out, tags[i]);
  }
  out += ']';
}

// The field order is part of the output: the tests compare the JSON as a whole string. Root nodes
// have no trust tier or coverage, so those keys are absent there.
void appendNode(std::string& out, const Node& n) {
  bool first = true;
  out += '{';
  appendString(out, "id", n.id, first, false);
  appendString(out, "kind", n.kind, first, false);
  appendString(out, "type", n.type, first, false);
  appendString(out, "title", n.title, first, false);
  appendString(out, "description", n.description, first, false);
  appendString(out, "resource", n.resource, first, true);
  appendTags(out, n.tags, first);
  appendString(out, "trustTier", n.trust_tier, first, true);
  appendString(out, "status", n.status, first, true);
  appendBool(out, "isStale", n.is_stale, first);
  appendString(out, "dir", n.dir, first, false);
  appendInt(out, "degree", n.degree, first, false);
  appendString(out, "coverage", n.coverage, first, true);
  appendString(out, "diff", n.diff, first, true);
  appendString(out, "bundle", n.bundle, first, true);
  out += '}';
}

void appendEdge(std::string& out, const Edge& e) {
  bool first = true;
  out += '{';
  appendString(out, "source", e.source, first, false);
  appendString(out, "target", e.target, first, false);
  appendString(out, "kind", e.kind, first, false);
  appendString(out, "relation", e.relation, first, true);
  appendString(out, "label", e.label, first, true);
  appendString(out, "diff", e.diff, first, true);
  out += '}';
}

void appendDoc(std::string& out, const Doc& d) {
  bool first = true;
  out += '{';
  appendString(out, "title", d.title, first, false);
  appendString(out, "type", d.type, first, false);
  appendString(out, "description", d.description, first, false);
  appendString(out, "resource", d.resource, first, true);
  appendTags(out, d.tags, first);
  appendString(out, "timestamp", d.timestamp, first, true);
  appendString(out, "trustTier", d.trust_tier, first, true);
  appendString(out, "status", d.status, first, true);
  appendBool(out, "isStale", d.is_stale, first);
  // Written even when empty: in a lazy page the body is "" here and the manifest tells where it
  // lies.
  appendString(out, "bodyHtml", d.body_html, first, false);
  // A concept without a table gets no key at all, rather than an empty array.
  if (!d.columns.empty()) {
    appendKey(out, "columns", first);
    out += '[';
    for (size_t i = 0; i < d.columns.size(); ++i) {
      const Column& c = d.columns[i];
      if (i) out += ',';
      // Each row object needs its own flag; reusing the outer one would put a comma before the
      // row's first key.
      bool f = true;
      out += '{';
      appendString(out, "name", c.name, f, false);
      appendString(out, "type", c.type, f, true);
      appendBool(out, "pk", c.pk, f);
      appendBool(out, "fk", c.fk, f);
      appendBool(out, "nullable", c.nullable, f);
      out += '}';
    }
    out += ']';
  }
  if (!d.profile.empty()) {
    appendKey(out, "profile", first);
    out += '[';
    for (size_t i = 0; i < d.profile.size(); ++i) {
      const ProfileRow& p = d.profile[i];
      if (i) out += ',';
      bool f = true;
      out += '{';
      appendString(out, "column", p.column, f, false);
      appendInt(out, "nonNull", p.non_null, f, false);
      appendInt(out, "null", p.null, f, false);
      appendInt(out, "distinct", p.distinct, f, false);
      appendString(out, "min", p.min, f, true);
      appendString(out, "max", p.max, f, true);
      appendString(out, "semantic", p.semantic, f, true);
      out += '}';
    }
    out += ']';
  }
  out += '}';
}

constexpr std::string_view kProjectURL = "https://github.com/ilanvesk/quarn-skills";
constexpr std::string_view kAuthorHomeURL = "https://github.com/ilanvesk";

}  // namespace

// An extension follows the library it builds on, for example layout-base, then cose-base, then
// cytoscape-fcose. Changing a version here means replacing the vendored file as well: cdnTags
// takes the integrity value from the embedded copy, and a browser refuses a script whose bytes do
// not match it.
const std::vector<VendorLib>& vendorOrder() {
  // Where a package publishes no minified build, its published browser file
  // is used, so that the integrity value matches bytes the CDN really serves.
  static const std::vector<VendorLib> libs = {
      {"cytoscape.min.js", "/npm/cytoscape@3.30.2/dist/cytoscape.min.js"},
      {"layout-base.js", "/npm/layout-base@2.0.1/layout-base.js"},
      {"cose-base.js", "/npm/cose-base@2.2.0/cose-base.js"},
      {"cytoscape-fcose.js", "/npm/cytoscape-fcose@2.2.0/cytoscape-fcose.js"},
      {"cola.min.js", "/npm/webcola@3.4.0/WebCola/cola.min.js"},
      {"cytoscape-cola.js", "/npm/cytoscape-cola@2.5.1/cytoscape-cola.js"},
      {"dagre.min.js", "/npm/dagre@0.8.5/dist/dagre.min.js"},
      {"cytoscape-dagre.js", "/npm/cytoscape-dagre@2.5.0/cytoscape-dagre.js"},
  };
  return libs;
}

// The match is exact, so "Dark" becomes "system". Emit inserts the result into the page without
// escaping, which relies on it being one of these three fixed words.
std::string NormalizeTheme(std::string_view theme) {
  if (theme == "light" || theme == "dark") return std::string(theme);
  return "system";
}

bool IsWebAddress(std::string_view url) {
  auto starts = [&](std::string_view p) {
    if (url.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != p[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

std::string cdnTags() {
  std::string out;
  for (const VendorLib& lib : vendorOrder()) {
    out += "<script src=\"";
    out += kCdnHost;
    out += lib.cdn_path;
    out += '"';
    const EmbeddedFile* f = FindEmbedded("assets/vendor/" + std::string(lib.file));
    // Without an embedded copy there is nothing to take a hash from, and the tag goes out plain.
    // The crossorigin attribute accompanies the hash because browsers can check integrity on
    // another host's script only through a CORS request.
    if (f != nullptr && !f->integrity.empty()) {
      out += " integrity=\"";
      out += f->integrity;
      out += "\" crossorigin=\"anonymous\"";
    }
    out += "></script>\n";
  }
  return out;
}

Result<std::string> libraryTag(bool offline) {
  if (!offline) return cdnTags();
  std::string out = "<!-- QUARN_INLINE_LIB -->\n";
  for (const VendorLib& lib : vendorOrder()) {
    const EmbeddedFile* f = FindEmbedded("assets/vendor/" + std::string(lib.file));
    // One missing library fails the whole block, since the later ones may depend on it.
    if (f == nullptr) {
      return Fail("vendored library " + std::string(lib.file) +
                  " missing; run the offline vendoring step");
    }
    // The bytes go in verbatim, so a library must not contain "</script", which would end the
    // element early; the asset test checks this.
    out += "<script>";
    out += f->data;
    out += "</script>\n";
  }
  return out;
}

// Top-level keys come out in alphabetical order, and documents in the id order of the map. The
// manifest pointer alone switches on the lazy mark; the function does not look at sizes.
std::string PageDataJson(const Model& model, const std::map<std::string, Doc>& docs,
                         const std::map<std::string, std::string>* manifest) {
  std::string out;
  out += "{\"docs\":{";
  bool first = true;
  for (const auto& [id, doc] : docs) {
    appendKey(out, id, first);
    appendDoc(out, doc);
  }
  out += "},\"edges\":";
  // No edges is written as null, not as an empty array, so readers of the data have to accept both
  // forms.
  if (model.edges.empty()) {
    out += "null";
  } else {
    out += '[';
    for (size_t i = 0; i < model.edges.size(); ++i) {
      if (i) out += ',';
      appendEdge(out, model.edges[i]);
    }
    out += ']';
  }
  if (manifest != nullptr) {
    out += ",\"lazy\":true,\"manifest\":{";
    // The flag was used up by the documents and has to be reset for this new object.
    first = true;
    for (const auto& [id, path] : *manifest) appendString(out, id, path, first, false);
    out += '}';
  }
  out += ",\"nodes\":[";
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    if (i) out += ',';
    appendNode(out, model.nodes[i]);
  }
  out += "]}";
  return out;
}

Result<Page> Emit(Model& model, const RenderOptions& options) {
  const std::string_view css = asset("assets/app.css");
  const std::string_view app_js = asset("assets/app.js");
  const std::string_view tmpl = asset("assets/page.tmpl.html");

  const int64_t threshold = options.threshold <= 0 ? kDefaultLazyThreshold : options.threshold;
  // The limit itself still counts as small: with the default, 150 concepts stay inline and 151 are
  // split.
  const bool lazy = !options.inline_all && static_cast<int64_t>(model.concepts.size()) > threshold;

  // Has to run before the JSON is built, which copies the mark into each node. The node's own
  // description decides, not the concept's frontmatter.
  for (Node& n : model.nodes) {
    if (n.kind != "concept") continue;
    n.coverage = IsPlaceholderDescription(n.description) ? "placeholder" : "enriched";
  }

  std::map<std::string, Doc> docs = buildDocs(model);
  Page page;
  std::map<std::string, std::string> manifest;
  if (lazy) {
    for (auto& [id, doc] : docs) {
      // Slashes in the id become directories: "t/c1000" goes to "_quarn/t/c1000.html".
      std::string path = "_quarn/" + id + ".html";
      manifest.emplace(id, path);
      // The manifest has copied the path by now, so it can be moved here. The explicit clear below
      // matters because a moved-from string has no guaranteed content, and the JSON has to show an
      // empty body.
      page.fragments.emplace(std::move(path), std::move(doc.body_html));
      doc.body_html.clear();
    }
  }
  const std::string data = PageDataJson(model, docs, lazy ? &manifest : nullptr);
  // The documents are serialized, so their memory is released before the page is put together.
  docs.clear();

  const std::string theme = NormalizeTheme(options.theme);
  Result<std::string> lib = libraryTag(options.offline);
  if (!lib) return std::unexpected(lib.error());
  const std::string lang = options.lang.empty() ? "en" : options.lang;

  TemplateData td;
  td.Text("Title", options.title.empty() ? model.root_title : options.title);
  td.Raw("CSS", css);
  td.Raw("AppJS", app_js);
  td.Raw("LibTag", *lib);
  td.Raw("DataJSON", data);
  td.Raw("InitTheme", theme);
  td.Text("Lang", lang);
  td.Text("Author", options.author);
  td.Text("AuthorURL", options.author_url);
  // The address becomes a link only when this flag is set; otherwise the author shows as plain
  // text.
  td.Flag("AuthorLink", IsWebAddress(options.author_url));
  td.Flag("ShowAttribution", !options.no_attribution);
  td.Raw("ProjectURL", kProjectURL);
  td.Raw("AuthorHomeURL", kAuthorHomeURL);
  Result<std::string> html = ExpandTemplate(tmpl, td);
  if (!html) return std::unexpected(html.error());
  page.html = std::move(*html);
  return page;
}

}  // namespace quarn::viz
