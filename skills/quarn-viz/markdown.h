// Markdown to HTML for the reader pane: md4c's CommonMark parser with the
// GitHub dialect (tables, strikethrough, task lists, autolinks for bare web
// and e-mail addresses) and this unit's own HTML writer on its callbacks.
//
// Every rule that binds the page is applied here, while the HTML is
// written, and nothing edits the text afterwards:
//   - raw HTML, block or inline, becomes "<!-- raw HTML omitted -->";
//   - a link or image destination that is a javascript:, vbscript:, file: or
//     data: address (any letter case, judged after escapes and character
//     references are resolved and the address trimmed) is written empty,
//     except data:image/ png, gif, jpeg, webp and svg+xml;
//   - destinations are percent-encoded, text and attribute values escaped,
//     invalid UTF-8 reaches the output as U+FFFD;
//   - headings carry no id, soft line breaks stay line breaks.
//
// The writer keeps no recursion and builds its output by appending, so its
// cost follows md4c's: linear in the body.
#ifndef QUARN_VIZ_MARKDOWN_H_
#define QUARN_VIZ_MARKDOWN_H_

#include <optional>
#include <string>
#include <string_view>

namespace quarn::viz {

// The body as HTML, or nullopt when the parser reports an error.
std::optional<std::string> MarkdownToHtml(std::string_view body);

// Whether a resolved destination is one the page must not carry.
bool IsDangerousUrl(std::string_view url);

}  // namespace quarn::viz

#endif  // QUARN_VIZ_MARKDOWN_H_
