// The program side of the command-line frame. A program is a table of its
// commands (name, usage and schema texts, flag table, entry point, first
// step) and, per command, a table of its flags, each bound to a field of
// the command's options record. From them come the dispatch, the usage
// text, the schema, each command's parser, -h help and required-flag check,
// and the out-of-memory set-up. Only programs use this; it prints and exits.
#ifndef QUARN_CLI_H_
#define QUARN_CLI_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quarn/flags.h"
#include "quarn/schema.h"

namespace quarn {

// The field of a command's options record that a flag sets; its type gives
// the flag's kind (text, int, bool, float).
template <typename Options>
using FlagField =
    std::variant<std::string Options::*, int64_t Options::*, bool Options::*, double Options::*>;

inline constexpr bool kRequired = true;
inline constexpr bool kOptional = false;

// One flag of a command. Its default is the field's value in a default-made
// options record. Its schema description, unless given, is the help with a
// closing " (required)" dropped and a full stop added. A float flag is
// described as "string" in the schema, which knows no other number type
// than int.
template <typename Options>
struct Flag {
  std::string_view name;  // without dashes
  FlagField<Options> field;
  std::string_view help;              // the -h entry
  bool required = false;              // text flags only: empty after parsing fails the command
  std::string_view description = {};  // the schema entry, when not derived from help
  std::string_view env = {};          // schema only: the variable standing in for an empty value
};

// The schema description of a flag (see Flag) or of a command (its usage
// line and a full stop, unless given).
std::string SchemaDescription(std::string_view help, std::string_view description);

// The flags several programs spell alike: the source tools' output and
// existing bundle, their sync switch, and the checkers' bundle and JSON report.
template <typename Options>
constexpr Flag<Options> OutFlag() {
  return {"out", &Options::out, "Output bundle directory (required)", kRequired, "Output QUARN bundle directory."};
}
template <typename Options>
constexpr Flag<Options> BundleFlag() {
  return {"bundle", &Options::bundle, "QUARN bundle path (required)", kRequired,
          "Path to existing QUARN bundle directory."};
}
template <typename Options>
constexpr Flag<Options> SyncFlag() {
  return {"sync", &Options::sync, "Write descriptions back to .quarn-metadata.yaml (optional)", kOptional,
          "Write descriptions back to .quarn-metadata.yaml."};
}
template <typename Options>
constexpr Flag<Options> BundleDirFlag() {
  return {"bundle", &Options::bundle, "Path to the QUARN bundle directory (required)", kRequired};
}
template <typename Options>
constexpr Flag<Options> JsonFlag() {
  return {"json", &Options::json, "Emit the report as JSON instead of text"};
}

// The required flag naming a source tool's source, bound to the options'
// source field.
template <typename Options>
constexpr Flag<Options> SourceFlag(std::string_view name, std::string_view help,
                                   std::string_view description = {}) {
  return {name, &Options::source, help, kRequired, description};
}

// Parses args into flags; on a parse error prints the message and the flag
// help to standard error and exits 2; on -h/-help prints the help, exits 0.
void ParseFlagsOrExit(FlagSet& flags, const std::vector<std::string>& args);

// Prints the flag help to standard error and exits 1: a required flag is
// empty.
[[noreturn]] void FailForMissingFlag(const FlagSet& flags);

// Adds the table's flags to set, each bound to its field of options.
template <typename Options>
void BindFlags(FlagSet& set, std::span<const Flag<Options>> flags, Options& options) {
  for (const Flag<Options>& flag : flags) {
    auto bind = [&](auto field) { set.Bind(std::string(flag.name), &(options.*field), std::string(flag.help)); };
    std::visit(bind, flag.field);
  }
}

// Parses the arguments after the command word into a default-made options
// record, ending the process as ParseFlagsOrExit does.
template <typename Options, size_t N>
Options ParseFlagsOrExit(std::string_view command, const Flag<Options> (&flags)[N],
                         const std::vector<std::string>& args) {
  Options options;
  FlagSet set{std::string(command)};
  BindFlags<Options>(set, flags, options);
  ParseFlagsOrExit(set, args);
  return options;
}

// Ends the process through FailForMissingFlag when a required flag is
// empty in options.
template <typename Options, size_t N>
void RequireFlags(std::string_view command, const Flag<Options> (&flags)[N], const Options& options) {
  for (const Flag<Options>& flag : flags) {
    const auto* text = std::get_if<std::string Options::*>(&flag.field);
    if (!flag.required || text == nullptr || !(options.**text).empty()) continue;
    Options defaults;
    FlagSet set{std::string(command)};
    BindFlags<Options>(set, flags, defaults);
    FailForMissingFlag(set);
  }
}

// Both: what a command without a step between parsing and checking does.
template <typename Options, size_t N>
Options ParseCommandFlags(std::string_view command, const Flag<Options> (&flags)[N],
                          const std::vector<std::string>& args) {
  Options options = ParseFlagsOrExit(command, flags, args);
  RequireFlags(command, flags, options);
  return options;
}

// The schema entries of a table; defaults in text form ("0", "false").
FlagSchema FlagSchemaOf(std::string_view name, std::string_view description, bool required,
                        std::string_view env, const std::string& def);
FlagSchema FlagSchemaOf(std::string_view name, std::string_view description, bool required,
                        std::string_view env, int64_t def);
FlagSchema FlagSchemaOf(std::string_view name, std::string_view description, bool required,
                        std::string_view env, bool def);
FlagSchema FlagSchemaOf(std::string_view name, std::string_view description, bool required,
                        std::string_view env, double def);

template <typename Options>
std::vector<FlagSchema> FlagSchemas(std::span<const Flag<Options>> flags) {
  const Options defaults;
  std::vector<FlagSchema> out;
  for (const Flag<Options>& flag : flags) {
    out.push_back(std::visit(
        [&](auto field) {
          return FlagSchemaOf(flag.name, SchemaDescription(flag.help, flag.description), flag.required,
                              flag.env, defaults.*field);
        },
        flag.field));
  }
  return out;
}

// A command's flag table without its options type, for the schema.
class FlagTable {
 public:
  template <typename Options, size_t N>
  constexpr FlagTable(const Flag<Options> (&flags)[N])  // implicit: a commands row names the array
      : flags_(flags), size_(N), schema_(&SchemaOf<Options>) {}

  std::vector<FlagSchema> Schema() const { return schema_(flags_, size_); }

 private:
  template <typename Options>
  static std::vector<FlagSchema> SchemaOf(const void* flags, size_t size) {
    return FlagSchemas<Options>(std::span(static_cast<const Flag<Options>*>(flags), size));
  }

  const void* flags_;
  size_t size_;
  std::vector<FlagSchema> (*schema_)(const void*, size_t);
};

struct Command;

// A working command: receives its row and the arguments after the command
// word and returns the exit status, or ends the process itself (fatal
// errors).
using CommandFn = int (*)(const Command& command, const std::vector<std::string>& args);

// One row of a program's commands table.
struct Command {
  std::string_view name;
  std::string_view usage;       // its line in the usage text, after the name
  std::string_view first_step;  // out-of-memory fatal prefix until the command names a step
  FlagTable flags;
  CommandFn run;
  std::string_view description = {};  // its schema description, when not the usage line's
};

// The entry point of a command that parses its flags by kFlags, checks the
// required ones and hands the options record to kRun.
template <const auto& kFlags, auto kRun>
int RunCommand(const Command& command, const std::vector<std::string>& args) {
  return kRun(ParseCommandFlags(command.name, kFlags, args));
}

// Whether the usage text also lists "schema" and ends by pointing at the
// first command's -h.
enum class UsageEnd { kCommands, kSchemaAndHelpHint };

// A program: its name and schema description, version text and commands.
struct Program {
  std::string_view name;
  std::string_view description;
  std::string_view version;
  std::span<const Command> commands;
  UsageEnd usage_end = UsageEnd::kCommands;
  void (*set_up)() = nullptr;  // runs once the out-of-memory handler is in place
};

// The usage text: the program line, the commands with their usage lines
// aligned, and the end.
std::string UsageText(const Program& program);

// Writes the usage text to standard output.
void printUsage(const Program& program);

// The self-description: the commands' schema entries, then "schema".
SkillSchema buildSchema(const Program& program);

// The fatal message prefix the program starts with for argv[1]: the
// command's first step, schema's own, or none.
std::string_view StartingStep(std::span<const Command> commands, int argc, char** argv);

// Installs the out-of-memory handler for the starting step, runs set_up,
// then runs the frame on argv (the program's own name first) and returns
// the exit status: a command's own status, or the frame's for usage,
// version and schema. Standard output is flushed before it returns.
int RunProgram(const Program& program, int argc, char** argv);

// The commands' one way to standard output and standard error: buffered
// writes of whole texts, and an explicit flush of standard output. Each
// gives the errno of a failure (EIO when the stream sets none), 0 on success,
// for the commands whose output failure is their error.
int WriteStdout(std::string_view text);
int WriteStderr(std::string_view text);
int FlushStdout();
// Both, for a report that must have reached standard output.
int WriteStdoutFlushed(std::string_view text);

}  // namespace quarn

#endif  // QUARN_CLI_H_
