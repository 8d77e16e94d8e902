#include "quarn/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "quarn/fatal.h"

namespace quarn {

namespace {

// Flushes both streams and ends the process with status.
[[noreturn]] void Exit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace

int RunProgram(const Program& program, int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  int status = 1;
  if (args.empty()) {
    program.print_usage();
  } else if (const std::string& word = args[0]; word == "-v" || word == "--version" || word == "version") {
    WriteStdout(program.version + "\n");
    status = 0;
  } else if (word == "schema") {
    if (auto printed = PrintSchema(stdout, program.build_schema()); !printed) {
      Fatal("Failed to print schema: " + printed.error().message);
    }
    status = 0;
  } else {
    bool found = false;
    for (const auto& [name, run] : program.commands) {
      if (name != word) continue;
      found = true;
      status = run(std::vector<std::string>(args.begin() + 1, args.end()));
      break;
    }
    if (!found) {
      WriteStdout("Unknown command: " + word + "\n");
      program.print_usage();
    }
  }
  std::fflush(stdout);
  return status;
}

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

void RequireFlags(const FlagSet& flags, std::initializer_list<const std::string*> values) {
  for (const std::string* value : values) {
    if (value->empty()) {
      WriteStderr(flags.Help());
      Exit(1);
    }
  }
}

namespace {

int WriteWhole(std::FILE* out, std::string_view text) {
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

}  // namespace quarn
