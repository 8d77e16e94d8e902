// Line-based operations on the sections of a Markdown body. A section runs
// from its heading line to the next line whose trimmed form begins with
// "# " or "## "; there is no Markdown parser behind this.
#ifndef QUARN_SECTIONS_H_
#define QUARN_SECTIONS_H_

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// A first- or second-level ATX heading: trimmed line begins "# " or "## ".
bool IsHeading(std::string_view line);

// The trimmed line is #...# followed by a space and, trimmed, exactly want.
bool HeadingTextEquals(std::string_view trimmed, std::string_view want);

// Content of the first "## heading" section, trimmed; nullopt when absent.
std::optional<std::string> GetSection(std::string_view body, std::string_view heading);

// As GetSection, but the heading may be of any level.
std::optional<std::string> GetSectionAny(std::string_view body, std::string_view heading);

// Replaces the first "## heading" section with the heading, a blank line and
// content, or appends it after one blank line.
std::string UpsertSection(std::string_view body, std::string_view heading,
                          std::string_view content);

}  // namespace quarn

#endif  // QUARN_SECTIONS_H_
