// The command-line frame of all six programs: dispatch, usage texts,
// version words, self-description, flag help, flag errors and required
// flags.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace quarn::testing {
namespace {

// The loops over all programs take their names from here. A name is used as the binary's file name
// and inside the names of expected files, so a new entry needs its own frame/usage- and
// frame/schema- file.
const std::vector<std::string> kPrograms = {"quarn-csv",     "quarn-mongodb", "quarn-openapi",
                                            "quarn-graphql", "quarn-lint",    "quarn-viz"};

struct Command {
  std::string program;
  std::string word;
};

// The help test runs these 11 pairs with three spellings of the help flag, 33 runs in all. Each
// pair needs an expected file: quarn-viz with render reads frame/help-quarn-viz-render.txt.
const std::vector<Command> kCommands = {
    {"quarn-csv", "produce"},     {"quarn-csv", "ingest"},      {"quarn-mongodb", "produce"},
    {"quarn-mongodb", "ingest"},  {"quarn-openapi", "produce"}, {"quarn-openapi", "ingest"},
    {"quarn-graphql", "produce"}, {"quarn-graphql", "ingest"},  {"quarn-lint", "lint"},
    {"quarn-viz", "render"},      {"quarn-viz", "coverage"},
};

std::string UsageFile(const std::string& program) { return "frame/usage-" + program + ".txt"; }
// Gives the text, not the path, for tests that expect more output ahead of the usage. It only
// reads, so a run that updates expected files rewrites the usage text through
// NoArgumentPrintsUsage alone.
std::string Usage(const std::string& program) { return Golden(UsageFile(program)); }

std::string HelpFile(const std::string& program, const std::string& word) {
  return "frame/help-" + program + "-" + word + ".txt";
}
std::string Help(const std::string& program, const std::string& word) { return Golden(HelpFile(program, word)); }

// Brackets keep empty arguments and blanks visible in failure messages: quarn-csv with "ingest"
// and "" becomes "quarn-csv [ingest] []".
std::string Label(const std::string& program, const std::vector<std::string>& args) {
  std::string label = program;
  for (const auto& a : args) label += " [" + a + "]";
  return label;
}

// Run, under a name the test fixtures do not hide.
RunResult RunTool(const std::string& program, const std::vector<std::string>& args,
                  const RunOptions& options = {}) {
  // In a test body the name Run finds the member of ::testing::Test first and hides the harness
  // function. At namespace scope the plain call reaches the harness.
  return Run(program, args, options);
}

// The MongoDB commands read MONGODB_URI; keep the caller's value out.
const RunOptions kNoMongoEnv{"", {}, {"MONGODB_URI"}};

// Usage goes to standard output although the status is 1; standard error stays empty.
TEST(FrameTest, NoArgumentPrintsUsage) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program);
    const RunResult r = RunTool(program, {});
    ExpectGolden(r.out, UsageFile(program));
    EXPECT_EQ(r.err, "") << program;
    EXPECT_EQ(r.status, 1) << program;
  }
}

TEST(FrameTest, UnknownWordsPrintUsage) {
  // Command words match exactly and by case, so "Produce" and "Version" are unknown. The help
  // spellings are known only after a command word, not in its place. The empty word leaves nothing
  // between "Unknown command: " and the line end.
  const std::vector<std::string> words = {"help", "-h", "--help", "-version", "Version", "", "Produce", "lint-x"};
  for (const auto& program : kPrograms) {
    for (const auto& word : words) {
      // One pair is left out, so the 6 programs and 8 words make 47 runs.
      if (program == "quarn-lint" && word == "lint-x") continue;
      // The trailing flag shows that nothing after an unknown word is examined: the expected
      // output has no word about -dir.
      const RunResult r = RunTool(program, {word, "-dir", "x"});
      EXPECT_EQ(r.out, "Unknown command: " + word + "\n" + Usage(program)) << Label(program, {word});
      EXPECT_EQ(r.err, "") << Label(program, {word});
      EXPECT_EQ(r.status, 1) << Label(program, {word});
    }
  }
  // A working command of another program is unknown too.
  const RunResult r = RunTool("quarn-lint", {"produce"});
  EXPECT_EQ(r.out, "Unknown command: produce\n" + Usage("quarn-lint"));
  EXPECT_EQ(r.status, 1);
}

TEST(FrameTest, VersionWords) {
  for (const auto& program : kPrograms) {
    for (const std::string word : {"-v", "--version", "version"}) {
      // The extra word and the undefined flag must change nothing: the version is printed and the
      // status is 0 before flags are parsed.
      const RunResult r = RunTool(program, {word, "extra", "-x"});
      EXPECT_EQ(r.out, std::string(QUARN_VERSION) + "\n") << Label(program, {word});
      EXPECT_EQ(r.err, "") << Label(program, {word});
      EXPECT_EQ(r.status, 0) << Label(program, {word});
    }
  }
}

TEST(FrameTest, SchemaOfEveryProgram) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program);
    const RunResult r = RunTool(program, {"schema"});
    // Uses ExpectGolden, so an updating run can rewrite the file. SchemaIgnoresFurtherWords
    // compares with the same quarn-graphql file, which ties the two outputs together.
    ExpectGolden(r.out, "frame/schema-" + program + ".json");
    EXPECT_EQ(r.err, "") << program;
    EXPECT_EQ(r.status, 0) << program;
  }
}

TEST(FrameTest, SchemaIgnoresFurtherWords) {
  // After "schema" even -h is just another ignored word; it must not bring up help.
  const RunResult r = RunTool("quarn-graphql", {"schema", "extra", "words", "-h"});
  ExpectGolden(r.out, "frame/schema-quarn-graphql.json");
  EXPECT_EQ(r.status, 0);
}

TEST(FrameTest, SchemaWriteFailureIsFatal) {
  TempDir tmp;
  // Run ties standard output to a pipe, so a shell does the redirection here. Writing to /dev/full
  // fails with "no space left on device", and standard error goes to a file that can be read
  // afterwards.
  const std::string cmd = std::string(QUARN_BIN_DIR) + "/quarn-csv schema >/dev/full 2>" + tmp.Sub("err");
  // std::system returns a wait status, not an exit code. WEXITSTATUS has a meaning only after a
  // normal exit, hence the ASSERT before it.
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(StripStamp(ReadText(tmp.Sub("err"))),
            "Failed to print schema: write /dev/stdout: no space left on device\n");
}

// Requested help goes to standard error with status 0. The same text follows a flag error with
// status 2 and a missing required flag with status 1, so scripts can tell the three apart by
// status.
TEST(FrameTest, HelpOfEveryCommand) {
  for (const auto& c : kCommands) {
    for (const std::string arg : {"-h", "--help", "-help=1"}) {
      SCOPED_TRACE(Label(c.program, {c.word, arg}));
      const RunResult r = RunTool(c.program, {c.word, arg});
      ExpectGolden(r.err, HelpFile(c.program, c.word));
      EXPECT_EQ(r.out, "") << Label(c.program, {c.word, arg});
      EXPECT_EQ(r.status, 0) << Label(c.program, {c.word, arg});
    }
  }
}

TEST(FrameTest, HelpAfterOtherFlags) {
  // Parsing ends at -h. Otherwise the undefined -x behind it would give "flag provided but not
  // defined: -x" and status 2. The missing -out is not held against the call either.
  const RunResult r = RunTool("quarn-csv", {"produce", "-dir", "d", "-sample", "3", "-h", "-x"});
  ExpectGolden(r.err, HelpFile("quarn-csv", "produce"));
  EXPECT_EQ(r.status, 0);
}

// A row holds only the message line; the test appends the newline and the help text of the
// command.
struct FlagErrorCase {
  std::string program;
  std::vector<std::string> args;  // the command word first
  std::string message;
};

TEST(FrameTest, FlagErrorsPrintMessageAndHelp) {
  // Most messages name the flag with one dash and no value, so --nope=1 is reported as -nope,
  // while bad syntax repeats the argument as typed. Unreadable numbers and numbers too large for
  // the type get different endings: "ten" is a parse error, 1e400 is out of range. An explicit
  // empty value, as in --sync=, is a parse error and not a missing argument.
  const std::vector<FlagErrorCase> cases = {
      {"quarn-csv", {"produce", "-x"}, "flag provided but not defined: -x"},
      {"quarn-csv", {"produce", "--nope=1", "-dir", "d"}, "flag provided but not defined: -nope"},
      {"quarn-csv", {"produce", "-Dir", "d"}, "flag provided but not defined: -Dir"},
      {"quarn-csv", {"ingest", "---dir", "d"}, "bad flag syntax: ---dir"},
      {"quarn-csv", {"ingest", "-=x"}, "bad flag syntax: -=x"},
      {"quarn-csv", {"produce", "-dir", "d", "-out"}, "flag needs an argument: -out"},
      {"quarn-csv", {"produce", "-sample"}, "flag needs an argument: -sample"},
      {"quarn-csv", {"produce", "-sample", "ten"}, "invalid value \"ten\" for flag -sample: parse error"},
      {"quarn-csv", {"produce", "-profile=yes"}, "invalid boolean value \"yes\" for -profile: parse error"},
      {"quarn-csv", {"ingest", "--sync="}, "invalid boolean value \"\" for -sync: parse error"},
      {"quarn-mongodb", {"produce", "-sample", "ten"}, "invalid value \"ten\" for flag -sample: parse error"},
      {"quarn-mongodb",
       {"produce", "-sample=99999999999999999999"},
       "invalid value \"99999999999999999999\" for flag -sample: value out of range"},
      {"quarn-mongodb", {"ingest", "-uri"}, "flag needs an argument: -uri"},
      {"quarn-openapi", {"produce", "-spec", "s", "-sync"}, "flag provided but not defined: -sync"},
      {"quarn-graphql", {"ingest", "-schema=s", "-out", "o"}, "flag provided but not defined: -out"},
      {"quarn-lint", {"lint", "-min", "80%"}, "invalid value \"80%\" for flag -min: parse error"},
      {"quarn-lint", {"lint", "-min", "1e400"}, "invalid value \"1e400\" for flag -min: value out of range"},
      {"quarn-lint", {"lint", "-max-broken-links", "1.5"},
       "invalid value \"1.5\" for flag -max-broken-links: parse error"},
      {"quarn-lint", {"lint", "-require-types=no"}, "invalid boolean value \"no\" for -require-types: parse error"},
      {"quarn-viz", {"render", "-threshold", "\t"}, "invalid value \"\\t\" for flag -threshold: parse error"},
      {"quarn-viz", {"coverage", "-min="}, "invalid value \"\" for flag -min: parse error"},
      {"quarn-viz", {"render", "-offline=maybe"}, "invalid boolean value \"maybe\" for -offline: parse error"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunTool(c.program, c.args, kNoMongoEnv);
    const std::string label = Label(c.program, c.args);
    // The first argument selects the help file, so a row must start with its command word.
    // Comparing the whole of standard error also proves that only one message is printed.
    EXPECT_EQ(r.err, c.message + "\n" + Help(c.program, c.args[0])) << label;
    EXPECT_EQ(r.out, "") << label;
    EXPECT_EQ(r.status, 2) << label;
  }
}

// Shared by the tests for missing and for accepted flags. Rows with two fields get kNoMongoEnv by
// default; rows that set MONGODB_URI pass their own options, in the order working directory,
// variables to set, variables to remove.
struct RequiredCase {
  std::string program;
  std::vector<std::string> args;  // the command word first
  RunOptions options = kNoMongoEnv;
};

TEST(FrameTest, MissingRequiredFlagsPrintHelp) {
  // An empty value counts as missing, both for a flag (-out=) and for MONGODB_URI. Flags behind
  // the point where parsing stops count as missing too: in "-dir d - -out o" the single dash ends
  // the parse, so -out has no value and the help appears.
  const std::vector<RequiredCase> cases = {
      {"quarn-csv", {"produce"}},
      {"quarn-csv", {"produce", "-dir", "d"}},
      {"quarn-csv", {"produce", "-dir", "d", "-out="}},
      // Parsing stops at the first non-flag, so -out is never seen.
      {"quarn-csv", {"produce", "-dir", "data", "out2", "-out", "x"}},
      // A boolean never takes the next argument: "false" stops the parse.
      {"quarn-csv", {"produce", "-profile", "false", "-dir", "d", "-out", "o"}},
      {"quarn-csv", {"produce", "-dir", "d", "--", "-out", "o"}},
      {"quarn-csv", {"produce", "-dir", "d", "-", "-out", "o"}},
      {"quarn-csv", {"ingest", "-dir", "d", "-sync"}},
      {"quarn-mongodb", {"produce", "-db", "d", "-out", "o"}},
      {"quarn-mongodb", {"produce", "-db", "d", "-out", "o"}, RunOptions{"", {{"MONGODB_URI", ""}}, {}}},
      {"quarn-mongodb", {"produce", "-uri", "mongodb://h", "-out", "o"}},
      {"quarn-mongodb", {"produce", "-db", "d"}, RunOptions{"", {{"MONGODB_URI", "mongodb://h"}}, {}}},
      {"quarn-mongodb", {"ingest", "-db", "d", "-bundle", "b"}},
      {"quarn-mongodb", {"ingest", "-uri", "mongodb://h", "-db", "d"}},
      {"quarn-openapi", {"produce", "-spec", "s"}},
      {"quarn-openapi", {"ingest", "-bundle", "b", "-sync"}},
      {"quarn-graphql", {"produce", "-out", "o"}},
      {"quarn-graphql", {"ingest", "-schema", "s"}},
      {"quarn-lint", {"lint", "-json", "-min", "50"}},
      {"quarn-lint", {"lint", "-bundle="}},
      {"quarn-viz", {"render", "-out", "x.html"}},
      {"quarn-viz", {"coverage", "-json"}},
  };
  for (const auto& c : cases) {
    const RunResult r = RunTool(c.program, c.args, c.options);
    const std::string label = Label(c.program, c.args);
    SCOPED_TRACE(label);
    // Nothing but the help is expected, with no line naming the missing flag. An updating run
    // writes the same file here as in HelpOfEveryCommand, so only a plain run afterwards shows
    // that both outputs agree.
    ExpectGolden(r.err, HelpFile(c.program, c.args[0]));
    EXPECT_EQ(r.out, "") << label;
    EXPECT_EQ(r.status, 1) << label;
  }
}

// Arguments that parse and pass the required-flag check reach the command,
// which fails on the missing inputs with one fatal line (and no flag help).
TEST(FrameTest, AcceptedFlagsReachTheCommand) {
  TempDir tmp;
  // This path is not created, so commands that get past the flag check fail when they open it.
  const std::string missing = tmp.Sub("missing");
  const std::string out = tmp.Sub("out");
  // The rows also pin the accepted number forms: 0x20 is 32, 0o17 is 15, -0b11 is -3 and -1.5e1 is
  // -15. In the second row "rest" ends the parse after the bare -profile, which does no harm as
  // -dir and -out were already read.
  const std::vector<RequiredCase> cases = {
      {"quarn-csv", {"produce", "--dir=" + missing, "-out", out}},
      {"quarn-csv", {"produce", "-dir", missing, "--out", out, "-sample", "0x20", "-profile", "rest"}},
      {"quarn-csv", {"ingest", "-dir=" + missing, "-bundle=" + missing, "-sync=true"}},
      {"quarn-mongodb", {"produce", "-uri", "not-a-uri", "-db", "d", "-out", out, "-sample", "0x20"}},
      {"quarn-mongodb", {"produce", "-db", "d", "-out", out}, RunOptions{"", {{"MONGODB_URI", "not-a-uri"}}, {}}},
      {"quarn-mongodb", {"ingest", "-db", "d", "-bundle", missing}, RunOptions{"", {{"MONGODB_URI", "not-a-uri"}}, {}}},
      {"quarn-openapi", {"produce", "-spec", missing, "-out", out}},
      {"quarn-openapi", {"ingest", "-spec", missing, "-bundle", missing, "--sync"}},
      {"quarn-graphql", {"produce", "-schema", missing, "-out", out}},
      {"quarn-graphql", {"ingest", "-schema", missing, "-bundle", missing}},
      {"quarn-lint", {"lint", "-bundle", missing, "-min", "-1.5e1", "-max-broken-links=-0b11", "-require-types=F"}},
      {"quarn-viz", {"render", "-bundle", missing, "-threshold", "0o17", "-inline-all", "-lang="}},
      {"quarn-viz", {"coverage", "-bundle", missing, "-min=Inf", "--json"}},
  };
  for (const auto& c : cases) {
    const RunResult r = RunTool(c.program, c.args, c.options);
    const std::string label = Label(c.program, c.args);
    EXPECT_EQ(r.status, 1) << label;
    EXPECT_EQ(r.out, "") << label;
    const std::string message = StripStamp(r.err);
    // The first newline must be the last byte. "a\n" passes with 1 on both sides; "a\nb\n" fails
    // with 1 against 3.
    EXPECT_EQ(message.find('\n'), message.size() - 1) << label << ": " << r.err;
    EXPECT_EQ(r.err.find("Usage of"), std::string::npos) << label;
  }
}

}  // namespace
}  // namespace quarn::testing
