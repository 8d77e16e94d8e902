// The program side of the command-line frame: dispatch on the first word,
// flag parsing that prints and exits, and the required-flag check. Only
// programs use this; it prints and exits.
#ifndef QUARN_CLI_H_
#define QUARN_CLI_H_

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "quarn/flags.h"
#include "quarn/schema.h"

namespace quarn {

// A working command: receives the arguments after the command word and
// returns the exit status, or ends the process itself (fatal errors).
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Program {
  std::string version;
  std::function<void()> print_usage;         // writes to standard output
  std::function<SkillSchema()> build_schema;
  std::vector<std::pair<std::string, CommandFn>> commands;
};

// Runs the frame on argv (without the program name) and returns the exit
// status: a command's own status, or the frame's for usage, version and
// schema. Standard output is flushed before it returns.
int RunProgram(const Program& program, int argc, char** argv);

// Parses args into flags; on a parse error prints the message and the flag
// help to standard error and exits 2; on -h/-help prints the help, exits 0.
void ParseFlagsOrExit(FlagSet& flags, const std::vector<std::string>& args);

// Exits 1 after printing the flag help when any of these text flags is empty.
void RequireFlags(const FlagSet& flags, std::initializer_list<const std::string*> values);

// The commands' one way to standard output and standard error: buffered
// writes of whole texts, and an explicit flush of standard output. Each
// gives the errno of a failure (EIO when the stream sets none), 0 on success,
// for the commands whose output failure is their error.
int WriteStdout(std::string_view text);
int WriteStderr(std::string_view text);
int FlushStdout();

}  // namespace quarn

#endif  // QUARN_CLI_H_
