/*
 * Turns YAML text into a tree of YamlNode and works out what type a scalar has. ParseYaml checks
 * the input size and lets TreeBuilder turn libyaml's events into nodes through a stack of open
 * collections; ParseSimpleYaml reads a narrow subset line by line without libyaml and gives up on
 * the rest. Nodes keep the text of their scalars and their position, and parsing converts no
 * values: ResolvedTag and PlainScalarTag find the type afterwards from tag, style and spelling.
 * ScalarText and UnmarshalError then serve the code that reads values out of the tree.
 */
#include "quarn/yaml.h"

#include <yaml.h>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "quarn/numbers.h"
#include "quarn/text.h"

namespace quarn {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of 1..max digits at s[*pos]; returns -1 when there is none.
int ReadNumber(std::string_view s, size_t* pos, size_t min_len, size_t max_len) {
  size_t start = *pos;
  int value = 0;
  while (*pos < s.size() && *pos - start < max_len && IsDigit(s[*pos])) {
    value = value * 10 + (s[*pos] - '0');
    ++*pos;
  }
  // A run shorter than min_len also gives -1, and *pos has then already moved past the digits
  // read, so callers must give up rather than try another form from there.
  return *pos - start < min_len ? -1 : value;
}

// The month is checked before it indexes kDays. The table's 29 days for February hold in leap
// years only: 2000-02-29 is valid, 1900-02-29 is not, as 1900 divides by 100 but not by 400.
bool ValidDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && !leap) return day <= 28;
  return day <= kDays[month - 1];
}

// A date of four-digit year and one- or two-digit month and day, alone or
// followed by a time after "T", "t" or a space, with an optional zone.
bool IsTimestamp(std::string_view s) {
  size_t pos = 0;
  int year = ReadNumber(s, &pos, 4, 4);
  if (year < 0 || pos >= s.size() || s[pos] != '-') return false;
  ++pos;
  int month = ReadNumber(s, &pos, 1, 2);
  if (month < 0 || pos >= s.size() || s[pos] != '-') return false;
  ++pos;
  int day = ReadNumber(s, &pos, 1, 2);
  if (day < 0 || !ValidDate(year, month, day)) return false;
  if (pos == s.size()) return true;
  char sep = s[pos];
  if (sep != 'T' && sep != 't' && sep != ' ') return false;
  ++pos;
  // Extra blanks before the time, and further down before the zone, are allowed only in the form
  // separated by a space, not after "T".
  if (sep == ' ') {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  }
  // The bounds test comes before s[pos++], so the index stays inside s. Seconds are required:
  // "2024-01-01 10:00" is no timestamp here.
  if (ReadNumber(s, &pos, 1, 2) < 0 || pos >= s.size() || s[pos++] != ':') return false;
  if (ReadNumber(s, &pos, 1, 2) < 0 || pos >= s.size() || s[pos++] != ':') return false;
  if (ReadNumber(s, &pos, 1, 2) < 0) return false;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    while (pos < s.size() && IsDigit(s[pos])) ++pos;
  }
  while (sep == ' ' && pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  if (pos == s.size()) return true;
  if (s[pos] == 'Z') return pos + 1 == s.size();
  if (s[pos] != '+' && s[pos] != '-') return false;
  ++pos;
  if (ReadNumber(s, &pos, 1, 2) < 0) return false;
  // Zone minutes need the colon and both digits. "+2" and "+02:00" pass; "+0200" leaves "00"
  // unread and fails the last test.
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (ReadNumber(s, &pos, 2, 2) < 0) return false;
  }
  return pos == s.size();
}

// Decimal float of the YAML core schema: 1.5, .5, 1., 1e3, -2.5E-3.
bool IsDecimalFloat(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Counting both sides of the point lets "5." and ".5" through and stops a lone ".".
  size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++frac_digits;
  }
  if (int_digits == 0 && frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

// Sexagesimal numbers of YAML 1.1: 1:20, 190:20:30.15.
bool IsBase60(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i >= s.size() || !IsDigit(s[i])) return false;
  while (i < s.size() && (IsDigit(s[i]) || s[i] == '_')) ++i;
  size_t groups = 0;
  while (i < s.size() && s[i] == ':') {
    ++i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i]) && digits < 2) ++i, ++digits;
    // i is already past the group, so s[i - 2] is its tens digit: "1:59" passes, "1:60" does not.
    if (digits == 0 || (digits == 2 && s[i - 2] > '5')) return false;
    ++groups;
  }
  // Without a colon group this is an ordinary number, which is not for this function to claim.
  if (groups == 0) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && (IsDigit(s[i]) || s[i] == '_')) ++i;
  }
  return i == s.size();
}

// Without the range case, 9223372036854775808 would fall through to IsDecimalFloat in
// PlainScalarTag and be called !!float.
bool IsIntText(std::string_view plain) {
  if (ParseInt(plain).has_value()) return true;
  // Out of the int64 range but still spelled as an integer.
  auto r = ParseInt(plain);
  return r.error() == NumError::kRange;
}

// Shortens the long form of the standard tags, so the rest of the code compares with "!!int" or
// "!!binary"; a local tag such as "!x" stays as written.
std::string ShortTag(const char* tag) {
  std::string_view t(tag);
  constexpr std::string_view kPrefix = "tag:yaml.org,2002:";
  if (t.starts_with(kPrefix)) return "!!" + std::string(t.substr(kPrefix.size()));
  return std::string(t);
}

std::string ParserProblem(const yaml_parser_t& p) {
  // Lines are reported the way the common Go YAML library does: the
  // context mark when there is one, else the problem mark; scanner errors
  // count from one, the others from zero; line 0 is left out.
  size_t line = 0;
  if (p.context_mark.line != 0) {
    line = p.context_mark.line;
  } else if (p.problem_mark.line != 0) {
    line = p.problem_mark.line;
  }
  if (line != 0 && p.error == YAML_SCANNER_ERROR) ++line;
  std::string where = line != 0 ? "line " + std::to_string(line) + ": " : "";
  std::string problem = p.problem ? p.problem : "unknown problem parsing YAML content";
  return "yaml: " + where + problem;
}

// An anchored node kept for aliases, with its size in nodes and in bytes of scalar text, so that a
// copy can be charged without walking the tree.
struct Anchored {
  YamlNode node;
  size_t nodes = 0;
  size_t text = 0;
};

// One open collection while the event stream is read.
struct Frame {
  YamlNode node;
  std::string anchor;
  // Values of the builder's running totals from before this collection; the difference at its end
  // is the collection's size, copies made by aliases inside it included.
  size_t nodes_at_start = 0;
  size_t text_at_start = 0;
  // Mappings only: true while key holds a key whose value has not arrived yet.
  bool have_key = false;
  YamlNode key;
  std::unordered_map<std::string, int> key_lines;  // scalar keys seen so far
};

// Good for one Build call only, since the totals, the anchors and done_ are not reset. Handle
// turns an event into a node or a new Frame, and Add puts each finished node into the innermost
// open collection.
class TreeBuilder {
 public:
  explicit TreeBuilder(const YamlLimits& limits) : limits_(limits) {}

  Result<YamlNode> Build(std::string_view text) {
    std::unique_ptr<yaml_parser_t, void (*)(yaml_parser_t*)> parser(new yaml_parser_t, [](yaml_parser_t* p) {
      yaml_parser_delete(p);
      delete p;
    });
    if (!yaml_parser_initialize(parser.get())) return Fail("yaml: cannot initialise the parser");
    // libyaml reads straight from the caller's buffer, so text must stay alive until the parser is
    // deleted at the end of Build.
    yaml_parser_set_input_string(parser.get(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // With the encoding fixed, libyaml does not choose one by looking for a byte order mark.
    yaml_parser_set_encoding(parser.get(), YAML_UTF8_ENCODING);
    while (!done_) {
      yaml_event_t event;
      if (!yaml_parser_parse(parser.get(), &event)) return Fail(ParserProblem(*parser));
      Status st = Handle(event);
      // The event is freed before the status is looked at, so an error does not leak it. The nodes
      // hold copies of its strings and stay valid.
      yaml_event_delete(&event);
      if (!st) return std::unexpected(st.error());
    }
    return std::move(root_);
  }

 private:
  Status Handle(const yaml_event_t& e) {
    // libyaml counts lines and columns from zero, nodes from one.
    int line = static_cast<int>(e.start_mark.line) + 1;
    int column = static_cast<int>(e.start_mark.column) + 1;
    switch (e.type) {
      case YAML_STREAM_END_EVENT:
      case YAML_DOCUMENT_END_EVENT:
        // Only the first document counts; a stream without one is null.
        done_ = true;
        return {};
      case YAML_ALIAS_EVENT:
        return Alias(reinterpret_cast<const char*>(e.data.alias.anchor));
      case YAML_SCALAR_EVENT: {
        YamlNode n;
        n.kind = YamlNode::Kind::kScalar;
        n.line = line;
        n.column = column;
        if (e.data.scalar.tag) n.tag = ShortTag(reinterpret_cast<const char*>(e.data.scalar.tag));
        // The length is passed on because a double-quoted scalar can contain a zero byte through
        // an escape.
        n.value.assign(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
        switch (e.data.scalar.style) {
          case YAML_SINGLE_QUOTED_SCALAR_STYLE:
          case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
            n.style = YamlNode::Style::kQuoted;
            break;
          case YAML_LITERAL_SCALAR_STYLE:
          case YAML_FOLDED_SCALAR_STYLE:
            n.style = YamlNode::Style::kBlock;
            break;
          default:
            n.style = YamlNode::Style::kPlain;
        }
        if (auto st = Count(1, n.value.size()); !st) return st;
        std::string anchor = e.data.scalar.anchor ? reinterpret_cast<const char*>(e.data.scalar.anchor) : "";
        // The copy for later aliases is taken before n is moved into the tree.
        if (!anchor.empty()) {
          if (auto st = Remember(anchor, n, 1, n.value.size()); !st) return st;
        }
        return Add(std::move(n));
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        // stack_ holds the collections already open, so exactly max_depth levels may nest.
        if (stack_.size() >= limits_.max_depth) {
          return Fail("yaml: exceeded max depth of " + std::to_string(limits_.max_depth));
        }
        if (auto st = Count(1, 0); !st) return st;
        Frame f;
        bool seq = e.type == YAML_SEQUENCE_START_EVENT;
        f.node.kind = seq ? YamlNode::Kind::kSequence : YamlNode::Kind::kMapping;
        f.node.line = line;
        f.node.column = column;
        const yaml_char_t* tag = seq ? e.data.sequence_start.tag : e.data.mapping_start.tag;
        const yaml_char_t* anchor = seq ? e.data.sequence_start.anchor : e.data.mapping_start.anchor;
        if (tag) f.node.tag = ShortTag(reinterpret_cast<const char*>(tag));
        if (anchor) f.anchor = reinterpret_cast<const char*>(anchor);
        // Count has just added this collection itself, and the 1 is taken off so that it belongs
        // to its own size. If nodes_ was 4 before it and two scalars follow, the end finds 7 - 4 =
        // 3 nodes.
        f.nodes_at_start = nodes_ - 1;
        f.text_at_start = text_;
        stack_.push_back(std::move(f));
        return {};
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: {
        // The frame leaves the stack first, so that Add below sees the parent, or an empty stack
        // for the root. libyaml pairs start and end events, so there is a frame to take.
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        // A collection's anchor is registered only at its end. An alias to it from inside finds no
        // such anchor, or an earlier one of that name, so the tree cannot contain itself.
        if (!f.anchor.empty()) {
          if (auto st = Remember(f.anchor, f.node, nodes_ - f.nodes_at_start, text_ - f.text_at_start); !st) {
            return st;
          }
        }
        return Add(std::move(f.node));
      }
      // The start of the stream and of a document need no action.
      default:
        return {};
    }
  }

  // Only the number of nodes is checked against a limit here; text_ is kept so that the size of an
  // anchored collection can be taken as a difference.
  Status Count(size_t nodes, size_t text) {
    nodes_ += nodes;
    text_ += text;
    if (nodes_ > limits_.max_nodes) return Fail("yaml: document contains excessive aliasing");
    return {};
  }

  // An alias becomes a full copy of the anchored node, which keeps the line and column of the
  // original. It is charged twice, as a copy and as part of the whole tree, before anything is
  // copied.
  Status Alias(const std::string& name) {
    auto it = anchors_.find(name);
    if (it == anchors_.end()) return Fail("yaml: unknown anchor '" + name + "' referenced");
    const Anchored& a = it->second;
    if (auto st = ChargeCopy(a.nodes, a.text); !st) return st;
    if (auto st = Count(a.nodes, a.text); !st) return st;
    return Add(YamlNode(a.node));
  }

  // Every copy of an anchored node, the one kept for later aliases
  // included, is charged against the limits before it is made.
  Status ChargeCopy(size_t nodes, size_t text) {
    // Compares with what is left instead of adding, so that large sizes cannot overflow. With
    // max_nodes at 100 and 90 copied, a copy of 10 nodes passes and one of 11 fails.
    if (nodes > limits_.max_nodes - std::min(copied_nodes_, limits_.max_nodes) ||
        text > limits_.max_alias_text - std::min(alias_text_, limits_.max_alias_text)) {
      return Fail("yaml: document contains excessive aliasing");
    }
    copied_nodes_ += nodes;
    alias_text_ += text;
    return {};
  }

  // Anchors inside an anchored node are charged again with it: a list of one scalar, both
  // anchored, costs 1 + 2 nodes. A name used again replaces the earlier node for the aliases that
  // follow.
  Status Remember(const std::string& anchor, const YamlNode& node, size_t nodes, size_t text) {
    if (auto st = ChargeCopy(nodes, text); !st) return st;
    anchors_[anchor] = Anchored{node, nodes, text};
    return {};
  }

  // With no collection open, the node is the root. In a mapping, calls alternate between key and
  // value, and the pair is stored when the value arrives.
  Status Add(YamlNode n) {
    if (stack_.empty()) {
      root_ = std::move(n);
      return {};
    }
    Frame& top = stack_.back();
    if (top.node.kind == YamlNode::Kind::kSequence) {
      top.node.items.push_back(std::move(n));
      return {};
    }
    if (!top.have_key) {
      top.key = std::move(n);
      top.have_key = true;
      return {};
    }
    top.have_key = false;
    if (top.key.kind == YamlNode::Kind::kScalar) {
      // A !!binary key names the bytes its base64 spells, which are not the
      // text of a plain key with the same spelling.
      std::string name = top.key.tag == "!!binary" ? std::string("\0!!binary ", 10) + top.key.value : top.key.value;
      // Scalar keys are compared by their text alone, so a quoted and a plain "a" count as the
      // same key. Keys that are collections are not checked. name is a separate string, so top.key
      // is still whole for the message and the move below.
      auto [it, inserted] = top.key_lines.emplace(std::move(name), top.key.line);
      if (!inserted) {
        return Fail("yaml: unmarshal errors:\n  line " + std::to_string(top.key.line) + ": mapping key " +
                    Quote(top.key.value) + " already defined at line " + std::to_string(it->second));
      }
    }
    top.node.members.emplace_back(std::move(top.key), std::move(n));
    top.key = YamlNode();
    return {};
  }

  // A reference: the limits must outlive the builder.
  const YamlLimits& limits_;
  std::vector<Frame> stack_;
  // The latest node for each anchor name, held as a copy of its own.
  std::map<std::string, Anchored> anchors_;
  YamlNode root_;
  // Size of the whole tree so far, with aliases counted at their full size. The two totals after
  // text_ count only copies made for anchors and aliases.
  size_t nodes_ = 0;
  size_t text_ = 0;
  size_t alias_text_ = 0;
  size_t copied_nodes_ = 0;
  bool done_ = false;
};

}  // namespace

// Finds the type of an untagged plain scalar from its spelling. Only the listed spellings are null
// or boolean, so "yes", "no" and "nUll" are strings.
std::string_view PlainScalarTag(std::string_view s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return "!!null";
  if (s == "true" || s == "True" || s == "TRUE" || s == "false" || s == "False" || s == "FALSE") {
    return "!!bool";
  }
  // These are compared before the number tests, which accept digits and exponents only and would
  // leave ".inf" a string.
  static constexpr std::string_view kSpecialFloats[] = {
      ".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF", ".nan", ".NaN", ".NAN"};
  for (std::string_view f : kSpecialFloats) {
    if (s == f) return "!!float";
  }
  char c = s[0];
  // A shortcut: every timestamp and number begins with one of these characters, so other texts
  // skip the slower tests.
  if (!IsDigit(c) && c != '+' && c != '-' && c != '.') return "!!str";
  if (IsTimestamp(s)) return "!!timestamp";
  // Underscores group digits anywhere in a number.
  std::string plain;
  for (char ch : s) {
    if (ch != '_') plain += ch;
  }
  if (plain.empty()) return "!!str";
  // Integers are tested first, because IsDecimalFloat accepts "42" too.
  if (IsIntText(plain)) return "!!int";
  if (IsDecimalFloat(plain)) return "!!float";
  return "!!str";
}

// An explicit tag wins over everything, even over the node's kind.
std::string ResolvedTag(const YamlNode& node) {
  if (!node.tag.empty()) return node.tag;
  switch (node.kind) {
    case YamlNode::Kind::kNull:
      return "!!null";
    case YamlNode::Kind::kSequence:
      return "!!seq";
    case YamlNode::Kind::kMapping:
      return "!!map";
    case YamlNode::Kind::kScalar:
      break;
  }
  // Quoted and block scalars are strings however they look: a quoted 42 is !!str, a plain one
  // !!int.
  if (node.style != YamlNode::Style::kPlain) return "!!str";
  return std::string(PlainScalarTag(node.value));
}

// PlainScalarTag does not ask this question: "1:20" is !!str there, and a caller that cares about
// the base 60 reading has to check for it.
bool IsYamlBase60(std::string_view s) { return IsBase60(s); }

// An explicit !!null tag makes a scalar null whatever its text. Without a tag only a plain scalar
// can be null, so a quoted "null" or an empty quoted string is not.
bool YamlNode::IsNull() const {
  if (kind == Kind::kNull) return true;
  if (kind != Kind::kScalar) return false;
  if (tag == "!!null") return true;
  return tag.empty() && style == Style::kPlain && PlainScalarTag(value) == "!!null";
}

// Compares the text of scalar keys and ignores their style. The result points into members, so it
// is valid only while members is unchanged; nullptr means there is no such key.
const YamlNode* YamlNode::Find(std::string_view key) const {
  for (const auto& [k, v] : members) {
    if (k.kind == Kind::kScalar && k.value == key) return &v;
  }
  return nullptr;
}

namespace {

// The line-by-line reader of ParseSimpleYaml. Every rule here is a
// restriction: a line that is not one of the few plain shapes below makes
// the reader give up, so whatever it accepts reads exactly as through
// libyaml.
class SimpleReader {
 public:
  explicit SimpleReader(std::string_view text) : text_(text) {}

  std::optional<YamlNode> Read() {
    YamlNode root;
    while (!AtEnd()) {
      const Line line = Peek();
      // An indented line here continues the value of the line before, which this reader does not
      // handle.
      if (line.indent != 0) return std::nullopt;
      // kNull means that no line has been read yet, so the mapping takes its position from the
      // first one. An empty text leaves the root null.
      if (root.kind == YamlNode::Kind::kNull) {
        root.kind = YamlNode::Kind::kMapping;
        root.line = line.number;
        root.column = 1;
      }
      Advance();
      if (!Member(line, root)) return std::nullopt;
    }
    return root;
  }

 private:
  struct Line {
    std::string_view text;  // without its LF and its indentation
    size_t indent = 0;
    int number = 0;
  };

  static bool IsKeyByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }

  // The first byte of a plain scalar: none of YAML's indicators.
  static bool IsPlainStart(char c) {
    return IsKeyByte(c) || c == '.' || c == '/' || c == '(' || c == '+' || c == '$' || c == '~' ||
           c == '<' || c == '=';
  }

  bool AtEnd() const { return pos_ >= text_.size(); }

  // Looks at the line from pos_ without consuming it, which lets Member see the indentation that
  // ends a block. The views point into text_.
  Line Peek() const {
    const size_t lf = text_.find('\n', pos_);
    Line l;
    l.text = text_.substr(pos_, lf - pos_);
    l.number = number_;
    while (l.indent < l.text.size() && l.text[l.indent] == ' ') ++l.indent;
    l.text.remove_prefix(l.indent);
    return l;
  }

  void Advance() {
    // Relies on the LF at the end of the text that ParseSimpleYaml has checked for. Without one,
    // npos + 1 would be 0 and reading would begin again at the top.
    pos_ = text_.find('\n', pos_) + 1;
    ++number_;
  }

  // A scalar value as the rest of a line: quoted without escapes or inner
  // quotes, or plain without comments, mapping indicators or white space
  // at its end.
  static std::optional<YamlNode> Scalar(std::string_view v, int line, size_t column) {
    YamlNode n;
    n.kind = YamlNode::Kind::kScalar;
    n.line = line;
    n.column = static_cast<int>(column);
    if (v.empty()) return std::nullopt;
    if (v.front() == '"' || v.front() == '\'') {
      const char q = v.front();
      if (v.size() < 2 || v.back() != q) return std::nullopt;
      v = v.substr(1, v.size() - 2);
      // A doubled single quote and a backslash both need unescaping, which is left to libyaml.
      if (v.find(q) != std::string_view::npos || (q == '"' && v.find('\\') != std::string_view::npos)) {
        return std::nullopt;
      }
      n.style = YamlNode::Style::kQuoted;
      n.value = v;
      return n;
    }
    // A colon inside is fine when no space follows, as in "10:30"; "a: b" and "a # b" are refused.
    if (!IsPlainStart(v.front()) || v.back() == ' ' || v.back() == ':' ||
        v.find(": ") != std::string_view::npos || v.find(" #") != std::string_view::npos) {
      return std::nullopt;
    }
    n.value = v;
    return n;
  }

  // "key: value" or "key:" on the line; false when it is neither.
  static bool SplitKey(std::string_view text, std::string_view* key, std::string_view* value) {
    size_t k = 0;
    while (k < text.size() && IsKeyByte(text[k])) ++k;
    // libyaml looks no further than 1024 bytes for the ":" of a key.
    if (k == 0 || k > 1000 || k >= text.size() || text[k] != ':') return false;
    *key = text.substr(0, k);
    if (k + 1 == text.size()) {
      *value = {};
      return true;
    }
    // Exactly one space must follow the colon, which keeps the column arithmetic in Member right.
    if (text[k + 1] != ' ' || k + 2 >= text.size() || text[k + 2] == ' ') return false;
    *value = text.substr(k + 2);
    return true;
  }

  static bool AddMember(YamlNode& map, std::string_view key, int line, size_t column, YamlNode value) {
    for (const auto& [k, v] : map.members) {
      if (k.value == key) return false;  // a duplicate key is libyaml's error to report
    }
    YamlNode k;
    k.kind = YamlNode::Kind::kScalar;
    k.value = key;
    k.line = line;
    k.column = static_cast<int>(column);
    map.members.emplace_back(std::move(k), std::move(value));
    return true;
  }

  // One "key: value" line of the top level, with the indented block that
  // follows a "key:" alone: a list of scalars or a mapping of scalars.
  bool Member(const Line& line, YamlNode& map) {
    std::string_view key, value;
    if (!SplitKey(line.text, &key, &value)) return false;
    if (!value.empty()) {
      // Columns count from one: in "name: x" the key fills 1 to 4, the colon is 5, the space 6 and
      // the value 4 + 3 = 7.
      std::optional<YamlNode> v = Scalar(value, line.number, key.size() + 3);
      return v && AddMember(map, key, line.number, 1, std::move(*v));
    }
    YamlNode block;
    // A list written at the key's own indentation also ends up here; its "- " line then fails in
    // SplitKey as the next member, and the whole text is given up.
    if (AtEnd() || Peek().indent == 0) {
      // "key:" alone holds an empty plain scalar.
      block.kind = YamlNode::Kind::kScalar;
      block.line = line.number;
      block.column = static_cast<int>(key.size() + 2);
      return AddMember(map, key, line.number, 1, std::move(block));
    }
    const Line first = Peek();
    block.line = first.number;
    block.column = static_cast<int>(first.indent + 1);
    const bool list = first.text.starts_with("- ");
    block.kind = list ? YamlNode::Kind::kSequence : YamlNode::Kind::kMapping;
    while (!AtEnd()) {
      const Line item = Peek();
      if (item.indent == 0) break;
      // The first line sets the indentation of the block. A deeper line would be a nested
      // collection or a continued value, so any difference ends the attempt.
      if (item.indent != first.indent) return false;
      Advance();
      if (list) {
        if (!item.text.starts_with("- ")) return false;
        std::optional<YamlNode> v = Scalar(item.text.substr(2), item.number, item.indent + 3);
        if (!v) return false;
        block.items.push_back(std::move(*v));
        continue;
      }
      std::string_view k, v;
      // An empty value could open a further level, and blocks go only one level deep here.
      if (!SplitKey(item.text, &k, &v) || v.empty()) return false;
      std::optional<YamlNode> sv = Scalar(v, item.number, item.indent + k.size() + 3);
      if (!sv || !AddMember(block, k, item.number, item.indent + 1, std::move(*sv))) return false;
    }
    return AddMember(map, key, line.number, 1, std::move(block));
  }

  std::string_view text_;
  // Start of the next unread line, with its number counted from one in number_.
  size_t pos_ = 0;
  int number_ = 1;
};

}  // namespace

// An empty result only says that the text is outside the simple shapes, not that it is invalid
// YAML.
std::optional<YamlNode> ParseSimpleYaml(std::string_view text) {
  // Printable ASCII in whole lines only: no tabs, CRs, other controls or
  // non-ASCII characters, no blank lines, no comments (a "#" only inside
  // a value), and small enough to stay far below every limit.
  if (text.size() > (1u << 20) || (!text.empty() && text.back() != '\n')) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      if (i == 0 || text[i - 1] == '\n') return std::nullopt;
    } else if (c < 0x20 || c > 0x7E) {
      return std::nullopt;
    }
  }
  return SimpleReader(text).Read();
}

Result<YamlNode> ParseYaml(std::string_view text, const YamlLimits& limits) {
  // Checked before libyaml sees any of the input.
  if (text.size() > limits.max_input) {
    return Fail("yaml: input of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                std::to_string(limits.max_input) + " bytes");
  }
  TreeBuilder builder(limits);
  return builder.Build(text);
}

}  // namespace quarn

namespace quarn {

// Gives one line without a heading; UnmarshalErrors gathers such lines under a common one.
std::string UnmarshalError(const YamlNode& node, std::string_view into) {
  std::string tag = ResolvedTag(node);
  std::string value;
  if (tag != "!!seq" && tag != "!!map") {
    // Long values are shortened to their first seven bytes.
    value = node.value.size() > 10 ? " `" + node.value.substr(0, 7) + "...`" : " `" + node.value + "`";
  }
  return "line " + std::to_string(node.line) + ": cannot unmarshal " + tag + value + " into " + std::string(into);
}

// Uses the heading and the indentation of the duplicate key error in TreeBuilder, so both kinds of
// message look alike.
Error UnmarshalErrors(const std::vector<std::string>& errors) {
  std::string msg = "yaml: unmarshal errors:";
  for (const std::string& e : errors) msg += "\n  " + e;
  return Error{msg};
}

namespace {

// Strict base64 with the standard alphabet: padding is required, and only white space between
// characters is ignored. Empty input gives an empty string.
Result<std::string> DecodeBase64(std::string_view s) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  size_t chars = 0, pad = 0;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++pad;
      ++chars;
      continue;
    }
    int v = value(c);
    // Once a "=" has been seen, only more padding or white space may follow.
    if (v < 0 || pad > 0) return Fail("yaml: !!binary value contains invalid base64 data");
    ++chars;
    // acc may lose its top bits in the shift, as fewer than eight bits ever wait for output.
    // "TWE=" gives 6 bits, then 12 and a byte out, then 4 + 6 = 10 and a second byte out, which
    // makes "Ma"; the last 2 bits are dropped.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // chars includes the padding, so "TWE" without its "=" fails with 3, and "A===" fails for its
  // three pads.
  if (chars % 4 != 0 || pad > 2) return Fail("yaml: !!binary value contains invalid base64 data");
  return out;
}

}  // namespace

// Any null gives an empty string, not an error. Apart from !!binary the tag plays no part, so a
// plain 42 comes back as the text "42".
Result<std::string> ScalarText(const YamlNode& node) {
  if (node.IsNull()) return std::string();
  if (node.tag == "!!binary") return DecodeBase64(node.value);
  return node.value;
}

}  // namespace quarn
