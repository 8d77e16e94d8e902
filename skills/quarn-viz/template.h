// A small text template: "{{.Name}}" inserts a value, "{{if .Name}}",
// "{{else}}" and "{{end}}" keep or drop text by a value's truth. Text values
// are HTML-escaped when inserted, raw values go in as they are.
#ifndef QUARN_VIZ_TEMPLATE_H_
#define QUARN_VIZ_TEMPLATE_H_

#include <map>
#include <string>
#include <string_view>

#include "quarn/status.h"

namespace quarn::viz {

class TemplateData {
 public:
  // The views must outlive the expansion.
  void Text(std::string name, std::string_view value) { set(std::move(name), value, true, !value.empty()); }
  void Raw(std::string name, std::string_view value) { set(std::move(name), value, false, !value.empty()); }
  void Flag(std::string name, bool value) { set(std::move(name), {}, false, value); }

  struct Value {
    std::string_view text;
    bool escape = false;
    bool truth = false;
  };
  const Value* Find(std::string_view name) const;

 private:
  void set(std::string name, std::string_view text, bool escape, bool truth) {
    values_[std::move(name)] = Value{text, escape, truth};
  }
  std::map<std::string, Value, std::less<>> values_;
};

// "&", "<", ">", '"' and "'" as character references.
std::string HtmlAttrEscape(std::string_view text);

// Expands the template; unknown names, unbalanced "if"/"end" and
// unterminated actions are errors.
Result<std::string> ExpandTemplate(std::string_view tmpl, const TemplateData& data);

}  // namespace quarn::viz

#endif  // QUARN_VIZ_TEMPLATE_H_
