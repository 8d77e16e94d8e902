/*
 * Expands a template in one pass, with a stack of open conditions deciding whether output is kept.
 * Literal text and values are appended only while the innermost branch is on, but references in
 * dropped text are still looked up, so an unknown name fails there too. Values marked for escaping
 * pass through HtmlAttrEscape as they are inserted.
 */
#include "template.h"

#include <vector>

#include "quarn/text.h"

namespace quarn::viz {

// A null result means the name was never set, which differs from a value that is set but empty.
// The pointer refers into the map, so the data must outlive its use.
const TemplateData::Value* TemplateData::Find(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : &it->second;
}

std::string HtmlAttrEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// One open "if": whether its text is kept, and whether "else" was seen.
struct Branch {
  // Recorded when the "if" opens, so a condition nested in dropped text stays off in both of its
  // halves.
  bool parent_on;
  bool cond;
  bool in_else = false;
  bool on() const { return parent_on && (in_else ? !cond : cond); }
};

}  // namespace

Result<std::string> ExpandTemplate(std::string_view tmpl, const TemplateData& data) {
  std::string out;
  std::vector<Branch> stack;
  auto on = [&] { return stack.empty() || stack.back().on(); };
  auto lookup = [&](std::string_view ref) -> Result<const TemplateData::Value*> {
    // The size test also turns away a lone "." and the empty action "{{}}".
    if (ref.size() < 2 || ref[0] != '.') return Fail("template: bad reference " + Quote(ref));
    const TemplateData::Value* v = data.Find(ref.substr(1));
    if (v == nullptr) return Fail("template: no value named " + Quote(ref.substr(1)));
    return v;
  };

  size_t pos = 0;
  while (pos < tmpl.size()) {
    const size_t open = tmpl.find("{{", pos);
    if (open == std::string_view::npos) {
      if (on()) out.append(tmpl.substr(pos));
      break;
    }
    if (on()) out.append(tmpl.substr(pos, open - pos));
    const size_t close = tmpl.find("}}", open + 2);
    if (close == std::string_view::npos) return Fail("template: unclosed action");
    const std::string_view action = TrimSpace(tmpl.substr(open + 2, close - open - 2));
    pos = close + 2;

    if (action.starts_with("if ")) {
      Result<const TemplateData::Value*> v = lookup(TrimSpace(action.substr(3)));
      if (!v) return std::unexpected(v.error());
      // on() is evaluated before the push and thus describes the enclosing branch, not the new
      // one.
      stack.push_back(Branch{on(), (*v)->truth});
    } else if (action == "else") {
      if (stack.empty() || stack.back().in_else) return Fail("template: unexpected else");
      stack.back().in_else = true;
    } else if (action == "end") {
      if (stack.empty()) return Fail("template: unexpected end");
      stack.pop_back();
    } else {
      Result<const TemplateData::Value*> v = lookup(action);
      if (!v) return std::unexpected(v.error());
      // This check follows the lookup so that a bad name is an error even in a dropped branch.
      if (!on()) continue;
      if ((*v)->escape) {
        out += HtmlAttrEscape((*v)->text);
      } else {
        out.append((*v)->text);
      }
    }
  }
  if (!stack.empty()) return Fail("template: unclosed if");
  return out;
}

}  // namespace quarn::viz
