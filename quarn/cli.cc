/*
 * Dispatches on the first word of a command line and gives commands helpers that end the process
 * on bad flags. RunProgram tests the built-in words before the command table, and the starting
 * status 1 stands for both a missing and an unknown word. Exit flushes, then quits with 0 for
 * help, 2 for a parse error and 1 for an empty required flag.
 */
#include "quarn/cli.h"

#include <cstdio>
#include <cstdlib>

#include "quarn/fatal.h"

namespace quarn {

namespace {

void WriteTo(std::FILE* out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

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
    WriteTo(stdout, program.version + "\n");
    status = 0;
  } else if (word == "schema") {
    if (auto printed = PrintSchema(stdout, program.build_schema()); !printed) {
      Fatal("Failed to print schema: " + printed.error().message);
    }
    status = 0;
  } else {
    bool found = false;
    for (const auto& [name, run] : program.commands) {
      // The first entry with the name wins, and one named like a built-in word is never reached.
      if (name != word) continue;
      found = true;
      status = run(std::vector<std::string>(args.begin() + 1, args.end()));
      break;
    }
    if (!found) {
      WriteTo(stdout, "Unknown command: " + word + "\n");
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
      WriteTo(stderr, flags.Help());
      Exit(0);
    case FlagSet::Outcome::kError:
      WriteTo(stderr, result.message + "\n" + flags.Help());
      Exit(2);
  }
}

void RequireFlags(const FlagSet& flags, std::initializer_list<const std::string*> values) {
  for (const std::string* value : values) {
    // Only the current value is tested, so this has to run after parsing; a flag given an empty
    // value counts as missing too.
    if (value->empty()) {
      WriteTo(stderr, flags.Help());
      Exit(1);
    }
  }
}

}  // namespace quarn
