/*
 * Runs a command-line program described by a Program value: the first argument selects a command,
 * and the remaining ones go to that command's run function. One command table feeds dispatch, the
 * usage text and the JSON schema, so the three agree on names. RunProgram installs the
 * out-of-memory handler first, then calls the optional set-up hook, then dispatches. The flag
 * helpers end the process themselves on help or bad input, while the stream writers return 0 or an
 * errno value for the caller to act on.
 */
#include "quarn/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "quarn/fatal.h"
#include "quarn/oom.h"
#include "quarn/text.h"

namespace quarn {

namespace {

// Flushes both streams and ends the process with status.
[[noreturn]] void Exit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

constexpr std::string_view kSchemaWord = "schema";
constexpr std::string_view kSchemaFailure = "Failed to print schema: ";
constexpr std::string_view kSchemaUsage = "Print this skill's machine-readable JSON self-description";

// The overload picked by the default's static type decides its text in the schema, so a bool
// becomes "true" rather than "1".
std::string SchemaText(const std::string& value) { return value; }
std::string SchemaText(int64_t value) { return std::to_string(value); }
std::string SchemaText(bool value) { return value ? "true" : "false"; }
std::string SchemaText(double value) { return FormatFloat(value); }

template <typename T>
FlagSchema Entry(std::string_view name, std::string_view type, std::string_view description, bool required,
                 std::string_view env, const T& def) {
  return {std::string(name), std::string(type), std::string(description), required, SchemaText(def),
          std::string(env)};
}

}  // namespace

FlagSchema FlagSchemaOf(std::string_view name, std::string_view description, bool required,
                        std::string_view env, const std::string& def) {
  return Entry(name, "string", description, required, env, def);
}

FlagSchema FlagSchemaOf(std::string_view name, std::string_view description, bool required,
                        std::string_view env, int64_t def) {
  return Entry(name, "int", description, required, env, def);
}

FlagSchema FlagSchemaOf(std::string_view name, std::string_view description, bool required,
                        std::string_view env, bool def) {
  return Entry(name, "bool", description, required, env, def);
}

// A floating-point default is reported under the type "string", with its value rendered by
// FormatFloat.
FlagSchema FlagSchemaOf(std::string_view name, std::string_view description, bool required,
                        std::string_view env, double def) {
  return Entry(name, "string", description, required, env, def);
}

// An explicit description is returned verbatim, with no period added. Otherwise the help text
// loses one trailing mark and gains a period: "Input file (required)" becomes "Input file."
std::string SchemaDescription(std::string_view help, std::string_view description) {
  if (!description.empty()) return std::string(description);
  constexpr std::string_view kRequiredMark = " (required)";
  if (help.ends_with(kRequiredMark)) help.remove_suffix(kRequiredMark.size());
  return std::string(help) + ".";
}

std::string UsageText(const Program& program) {
  const bool with_schema = program.usage_end == UsageEnd::kSchemaAndHelpHint;
  std::vector<std::pair<std::string_view, std::string_view>> lines;
  for (const Command& c : program.commands) lines.emplace_back(c.name, c.usage);
  if (with_schema) lines.emplace_back(kSchemaWord, kSchemaUsage);
  size_t width = 0;
  for (const auto& line : lines) width = std::max(width, line.first.size());

  const std::string name(program.name);
  std::string out = "Usage: " + name + " <command> [options]\nCommands:\n";
  for (const auto& [word, text] : lines) {
    // Pads each name to the longest one plus two spaces so the dashes line up: with "run" and
    // "schema" the width is 6, and "run" gets 6 - 3 + 2 = 5 spaces.
    const std::string pad(width - word.size() + 2, ' ');
    out += "  " + std::string(word) + pad + "- " + std::string(text) + "\n";
  }
  // The hint uses the first command as its example, and front() needs a non-empty list.
  if (with_schema && !program.commands.empty()) {
    out += "\nRun '" + name + " " + std::string(program.commands.front().name) + " -h' for options.\n";
  }
  return out;
}

void printUsage(const Program& program) { WriteStdout(UsageText(program)); }

SkillSchema buildSchema(const Program& program) {
  SkillSchema schema{std::string(program.name), std::string(program.description), {}};
  for (const Command& c : program.commands) {
    schema.commands.push_back({std::string(c.name), SchemaDescription(c.usage, c.description), c.flags.Schema()});
  }
  // The schema command is listed last whatever usage_end says, because RunProgram answers to it in
  // either case.
  schema.commands.push_back({std::string(kSchemaWord), std::string(kSchemaUsage) + ".", {}});
  return schema;
}

namespace {

const Command* FindCommand(std::span<const Command> commands, std::string_view word) {
  for (const Command& c : commands) {
    if (c.name == word) return &c;
  }
  return nullptr;
}

}  // namespace

// Works on argv directly and builds no strings, since it runs before the out-of-memory handler is
// installed. The schema word is tested ahead of the table, as in RunProgram; an absent or unknown
// word gives an empty step.
std::string_view StartingStep(std::span<const Command> commands, int argc, char** argv) {
  if (argc < 2) return {};
  const std::string_view word = argv[1];
  if (word == kSchemaWord) return kSchemaFailure;
  const Command* command = FindCommand(commands, word);
  return command != nullptr ? command->first_step : std::string_view();
}

int RunProgram(const Program& program, int argc, char** argv) {
  InstallOutOfMemoryHandler(StartingStep(program.commands, argc, argv));
  if (program.set_up != nullptr) program.set_up();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Stays 1 when there are no arguments or the command is unknown; both print the usage to stdout.
  int status = 1;
  if (args.empty()) {
    printUsage(program);
  } else if (const std::string& word = args[0]; word == "-v" || word == "--version" || word == "version") {
    WriteStdout(std::string(program.version) + "\n");
    status = 0;
  } else if (word == kSchemaWord) {
    if (auto printed = PrintSchema(stdout, buildSchema(program)); !printed) {
      Fatal(std::string(kSchemaFailure) + printed.error().message);
    }
    status = 0;
  } else if (const Command* command = FindCommand(program.commands, word); command != nullptr) {
    status = command->run(*command, std::vector<std::string>(args.begin() + 1, args.end()));
  } else {
    WriteStdout("Unknown command: " + word + "\n");
    printUsage(program);
  }
  std::fflush(stdout);
  return status;
}

// Returns only when parsing succeeded. A help request exits with 0 and a parse error with 2, both
// writing the help to stderr.
void ParseFlagsOrExit(FlagSet& flags, const std::vector<std::string>& args) {
  const FlagSet::ParseResult result = flags.Parse(args);
  switch (result.outcome) {
    case FlagSet::Outcome::kOk:
      return;
    case FlagSet::Outcome::kHelp:
      WriteStderr(flags.Help());
      Exit(0);
    case FlagSet::Outcome::kError:
      WriteStderr(result.message + "\n" + flags.Help());
      Exit(2);
  }
}

void FailForMissingFlag(const FlagSet& flags) {
  WriteStderr(flags.Help());
  Exit(1);
}

namespace {

int WriteWhole(std::FILE* out, std::string_view text) {
  // A successful call need not reset errno, so it is cleared to keep an older error from being
  // reported. If a short write sets none, EIO stands in, so that a failure never returns 0.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size()) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace

int WriteStdout(std::string_view text) { return WriteWhole(stdout, text); }

int WriteStderr(std::string_view text) { return WriteWhole(stderr, text); }

int FlushStdout() {
  errno = 0;
  if (std::fflush(stdout) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

// Buffered text can be accepted by the write and still fail to reach its destination, so the flush
// result counts too. A write error is returned at once, without flushing.
int WriteStdoutFlushed(std::string_view text) {
  const int err = WriteStdout(text);
  return err != 0 ? err : FlushStdout();
}

}  // namespace quarn
