/*
 * Binds named flags to the caller's variables, parses arguments into them and prints the help
 * text. Each Bind goes through Add to store a record holding the default's text and one typed
 * pointer; Parse finds the record by name and writes through that pointer at once, so flags ahead
 * of a bad argument keep their new values when it returns kError. Help uses the default texts
 * taken at binding, so parsing does not change its output.
 */
#include "quarn/flags.h"

#include <algorithm>

#include "quarn/numbers.h"
#include "quarn/text.h"
#include "quarn/utf8.h"

namespace quarn {

namespace {

// The boolean words the command lines accept.
std::expected<bool, NumError> ParseBoolWord(std::string_view s) {
  // Only these exact spellings count: "tRUE" or "yes" is a syntax error.
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::unexpected(NumError::kSyntax);
}

// Counts decoded runes and not bytes, so a two-byte letter such as "é" counts once.
size_t RuneCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += DecodeRune(s, i).width) ++n;
  return n;
}

}  // namespace

FlagSet::Flag& FlagSet::Add(std::string name, Kind kind, std::string help) {
  // A deque keeps references to its elements valid as it grows at the end, so the returned
  // reference can be filled in by the caller.
  Flag& f = flags_.emplace_back();
  f.name = std::move(name);
  f.kind = kind;
  f.help = std::move(help);
  return f;
}

void FlagSet::Bind(std::string name, std::string* value, std::string help) {
  Flag& f = Add(std::move(name), Kind::kString, std::move(help));
  // Copied now, because Parse later overwrites the variable.
  f.def_text = *value;
  f.s = value;
}

void FlagSet::Bind(std::string name, int64_t* value, std::string help) {
  Flag& f = Add(std::move(name), Kind::kInt, std::move(help));
  // A zero leaves def_text empty, which is how Help knows to print no default.
  if (*value != 0) f.def_text = std::to_string(*value);
  f.i = value;
}

void FlagSet::Bind(std::string name, bool* value, std::string help) {
  Flag& f = Add(std::move(name), Kind::kBool, std::move(help));
  if (*value) f.def_text = "true";
  f.b = value;
}

void FlagSet::Bind(std::string name, double* value, std::string help) {
  Flag& f = Add(std::move(name), Kind::kFloat, std::move(help));
  // Zero means the text "0": a negative zero still shows its default.
  const std::string text = FormatFloat(*value);
  if (text != "0") f.def_text = text;
  f.f = value;
}

FlagSet::Flag* FlagSet::Find(std::string_view name) {
  for (Flag& f : flags_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

const FlagSet::Flag* FlagSet::Find(std::string_view name) const {
  for (const Flag& f : flags_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

bool FlagSet::IsSet(std::string_view name) const {
  const Flag* f = Find(name);
  return f != nullptr && f->set;
}

FlagSet::ParseResult FlagSet::Parse(const std::vector<std::string>& args) {
  auto error = [](std::string message) { return ParseResult{Outcome::kError, std::move(message)}; };
  size_t next = 0;
  // Only the leftover arguments are reset; values and set marks from an earlier Parse stay.
  rest_.clear();
  while (next < args.size()) {
    const std::string& arg = args[next];
    if (arg.size() < 2 || arg[0] != '-') break;  // a non-flag or a lone "-"
    size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends the flags and is consumed
        ++next;
        break;
      }
    }
    std::string_view name = std::string_view(arg).substr(dashes);
    // After the dashes are cut, "---x" leaves "-x" and "-=x" leaves "=x"; neither can be a name.
    if (name.empty() || name[0] == '-' || name[0] == '=') return error("bad flag syntax: " + arg);
    ++next;

    bool has_value = false;
    std::string value;
    // The first "=" splits, so "--dir=x=y" gives "x=y". has_value is kept apart from the text
    // because "-dir=" does give a value, an empty one.
    if (const size_t eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      has_value = true;
      name = name.substr(0, eq);
    }

    Flag* flag = Find(name);
    // Help is considered only after the look-up fails, so a set can bind its own h or help.
    if (flag == nullptr) {
      if (name == "h" || name == "help") return ParseResult{Outcome::kHelp, ""};
      return error("flag provided but not defined: -" + std::string(name));
    }

    // Booleans are finished here and never reach the switch below. In "-profile false" the flag
    // becomes true and "false" ends the parsing as a non-flag.
    if (flag->kind == Kind::kBool) {
      if (has_value) {
        auto b = ParseBoolWord(value);
        if (!b) {
          return error("invalid boolean value " + Quote(value) + " for -" + flag->name + ": " +
                       std::string(NumErrorText(b.error())));
        }
        *flag->b = *b;
      } else {
        *flag->b = true;
      }
      flag->set = true;
      continue;
    }

    // The next argument is taken whatever it looks like: "-dir -n" sets dir to "-n", and "-dir --"
    // sets it to "--".
    if (!has_value && next < args.size()) {
      value = args[next++];
      has_value = true;
    }
    if (!has_value) return error("flag needs an argument: -" + flag->name);
    auto invalid = [&](NumError e) {
      return error("invalid value " + Quote(value) + " for flag -" + flag->name + ": " +
                   std::string(NumErrorText(e)));
    };
    switch (flag->kind) {
      case Kind::kString:
        *flag->s = value;
        break;
      case Kind::kInt: {
        auto v = ParseInt(value);
        // Returning before the assignment leaves the bound variable untouched by a bad number.
        if (!v) return invalid(v.error());
        *flag->i = *v;
        break;
      }
      case Kind::kFloat: {
        auto v = ParseFloat(value);
        if (!v) return invalid(v.error());
        *flag->f = *v;
        break;
      }
      case Kind::kBool:
        break;
    }
    flag->set = true;
  }
  rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  return ParseResult{};
}

std::string FlagSet::Help() const {
  std::vector<const Flag*> sorted;
  // Pointers are sorted, so flags_ keeps its binding order.
  for (const Flag& f : flags_) sorted.push_back(&f);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Flag* a, const Flag* b) { return a->name < b->name; });

  std::string out = "Usage of " + name_ + ":\n";
  for (const Flag* f : sorted) {
    // The prefix is three runes, so a total of four means a one-letter name with no type word: "
    // -v" gets a tab, "  -x string" a new line.
    std::string entry = "  -" + f->name;
    switch (f->kind) {
      case Kind::kString: entry += " string"; break;
      case Kind::kInt: entry += " int"; break;
      case Kind::kFloat: entry += " float"; break;
      case Kind::kBool: break;
    }
    // A one-letter boolean keeps its help on the same line.
    entry += RuneCount(entry) <= 4 ? "\t" : "\n    \t";
    entry += ReplaceAll(f->help, "\n", "\n    \t");
    if (!f->def_text.empty()) {
      entry += " (default ";
      entry += f->kind == Kind::kString ? Quote(f->def_text) : f->def_text;
      entry += ")";
    }
    entry += "\n";
    out += entry;
  }
  return out;
}

}  // namespace quarn
