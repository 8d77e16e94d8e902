// The one fatal line of a program: local date and time, the message, and an
// immediate exit with status 1. Only programs call this; the library never
// prints or exits.
#ifndef QUARN_FATAL_H_
#define QUARN_FATAL_H_

#include <ctime>
#include <string>
#include <string_view>

namespace quarn {

// "YYYY/MM/DD HH:MM:SS message\n" for the given local time.
std::string FatalLine(std::string_view message, std::time_t now);

// Writes the fatal line to standard error (after flushing what standard
// output holds) and ends the process with status 1, running no clean-up
// other than the fatal hook.
[[noreturn]] void Fatal(std::string_view message);

// A function Fatal runs once, before it writes its line, so that a program
// can save what it must not lose (a produce run's change log). It runs at
// most once per process: a Fatal reached from inside it writes the first
// message's line and exits at once. Null removes the hook.
using FatalHook = void (*)(void* arg);
void SetFatalHook(FatalHook hook, void* arg);

}  // namespace quarn

#endif  // QUARN_FATAL_H_
