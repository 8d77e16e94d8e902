/*
 * Builds a program's self-description as nested JSON and writes it to a stream. SchemaJson
 * assembles the commands, each of which assembles its flags; PrintSchema writes the finished text
 * in one call. Keys are set in the order in which they appear in the output.
 */
#include "quarn/schema.h"

#include <cerrno>

#include "quarn/fileio.h"
#include "quarn/json_writer.h"

namespace quarn {

namespace {

Json FlagJson(const FlagSchema& flag) {
  Json j = Json::MakeObject();
  j.Set("name", Json::String(flag.name));
  j.Set("type", Json::String(flag.type));
  j.Set("description", Json::String(flag.description));
  j.Set("required", Json::Bool(flag.required));
  // A flag whose default is the empty string therefore looks the same as one without a default.
  if (!flag.default_value.empty()) j.Set("default", Json::String(flag.default_value));
  if (!flag.env.empty()) j.Set("env", Json::String(flag.env));
  return j;
}

Json CommandJson(const CommandSchema& command) {
  Json flags = Json::MakeArray();
  for (const FlagSchema& f : command.flags) flags.Push(FlagJson(f));
  Json j = Json::MakeObject();
  j.Set("name", Json::String(command.name));
  j.Set("description", Json::String(command.description));
  j.Set("flags", std::move(flags));
  return j;
}

}  // namespace

std::string SchemaJson(const SkillSchema& schema) {
  Json commands = Json::MakeArray();
  for (const CommandSchema& c : schema.commands) commands.Push(CommandJson(c));
  Json j = Json::MakeObject();
  j.Set("name", Json::String(schema.name));
  j.Set("description", Json::String(schema.description));
  j.Set("commands", std::move(commands));
  return j.Indented() + "\n";
}

Status PrintSchema(std::FILE* out, const SkillSchema& schema) {
  const std::string text = SchemaJson(schema);
  // Successful calls do not reset errno, so an old value could otherwise be reported as the cause
  // of this failure.
  errno = 0;
  const size_t written = std::fwrite(text.data(), 1, text.size(), out);
  // Flush now so that a failing stream is reported here, not lost at exit.
  if (written != text.size() || std::fflush(out) != 0 || std::ferror(out)) {
    // Saved before the calls below can change errno; EIO stands in when the stream reports an
    // error without setting it.
    const int err = errno != 0 ? errno : EIO;
    std::clearerr(out);
    const std::string name = out == stdout ? "/dev/stdout" : out == stderr ? "/dev/stderr" : "output";
    return std::unexpected(SysError("write", name, err));
  }
  return {};
}

}  // namespace quarn
