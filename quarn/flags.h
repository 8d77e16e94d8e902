// The flag parser every working command uses: -name or --name, =value or
// the next argument, booleans never take the next argument, parsing stops
// at the first non-flag, "-" or "--". The help layout and the error texts
// are fixed; Parse reports, the program side (cli.h) prints and exits.
#ifndef QUARN_FLAGS_H_
#define QUARN_FLAGS_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class FlagSet {
 public:
  explicit FlagSet(std::string name) : name_(std::move(name)) {}
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Each binds a flag to a variable the caller owns, which must outlive
  // the set; the variable's value when bound is the flag's default. Names
  // are unique within a set and given without dashes.
  void Bind(std::string name, std::string* value, std::string help);
  void Bind(std::string name, int64_t* value, std::string help);
  void Bind(std::string name, bool* value, std::string help);
  void Bind(std::string name, double* value, std::string help);

  enum class Outcome { kOk, kHelp, kError };
  struct ParseResult {
    Outcome outcome = Outcome::kOk;
    std::string message;  // for kError: the one message line, without LF
  };
  // Parses the arguments after the command word. An undefined h or help
  // flag gives kHelp; every failure gives kError with its message.
  ParseResult Parse(const std::vector<std::string>& args);

  // "Usage of <name>:\n" and one entry per flag in byte order of names.
  std::string Help() const;

  // Whether the flag appeared on the command line.
  bool IsSet(std::string_view name) const;
  // Arguments left after parsing stopped.
  const std::vector<std::string>& Rest() const { return rest_; }
  const std::string& name() const { return name_; }

 private:
  enum class Kind { kString, kInt, kBool, kFloat };
  struct Flag {
    std::string name;
    Kind kind;
    std::string help;
    std::string def_text;  // default in text form ("" for a zero value)
    std::string* s = nullptr;
    int64_t* i = nullptr;
    bool* b = nullptr;
    double* f = nullptr;
    bool set = false;
  };
  Flag& Add(std::string name, Kind kind, std::string help);
  Flag* Find(std::string_view name);
  const Flag* Find(std::string_view name) const;

  std::string name_;
  std::deque<Flag> flags_;
  std::vector<std::string> rest_;
};

}  // namespace quarn

#endif  // QUARN_FLAGS_H_
