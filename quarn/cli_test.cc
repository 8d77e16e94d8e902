/*
 * Exercises the command-line frame on one flag table, kRunFlags, and a two-row commands table
 * built on it. The flag tests put that table through parsing, help, exits and schema, while the
 * program tests put the rows through usage text, schema, starting step and dispatch. Both rows
 * share one entry point, which leaves its options in g_ran, so the dispatch test reads g_ran only
 * after RunProgram has returned. Expected texts repeat the table's help strings and defaults, so a
 * change to either has to be made in both places.
 */
#include "quarn/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

// Covers the four kinds a FlagField can hold. The defaults "site", 100 and true are not zero
// values, so a test can tell a kept default from a cleared field.
struct RunOptions {
  std::string uri;
  std::string out = "site";
  int64_t sample = 100;
  bool types = true;
  bool json = false;
  double min = 0;
};

// The uri row passes {} as its description just to reach env, so its schema text is still derived
// from the help. The array sits at namespace scope because RunCommand takes it by reference as a
// template argument, which needs static storage.
constexpr Flag<RunOptions> kRunFlags[] = {
    {"uri", &RunOptions::uri, "Connection (required)", kRequired, {}, "RUN_URI"},
    {"out", &RunOptions::out, "Output", kOptional, "Output directory."},
    {"sample", &RunOptions::sample, "Rows to sample"},
    {"types", &RunOptions::types, "Check types (optional)"},
    JsonFlag<RunOptions>(),
    {"min", &RunOptions::min, "Minimum %", kOptional, "Minimum percentage."},
};

// What the entry point was handed, for the dispatch test.
RunOptions g_ran;
// Returns 7 so that the dispatch test can tell the command's own status from the 1 that an unknown
// command gives.
int Run(const RunOptions& options) {
  g_ran = options;
  return 7;
}

// Only the second row has a description of its own; the first takes its usage line and a full
// stop, "Run it.", in the schema.
constexpr Command kCommands[] = {
    {"run", "Run it", "Failed to run: ", kRunFlags, RunCommand<kRunFlags, Run>},
    {"go", "Go", "Failed to go: ", kRunFlags, RunCommand<kRunFlags, Run>, "Go somewhere."},
};

TEST(FlagTableTest, ParsesIntoTheOptionsFields) {
  // Mixes the accepted spellings: one dash or two, a value after "=" or as the next word, and a
  // bare bool. -out is left out so that its default must survive.
  const RunOptions o = ParseCommandFlags("run", kRunFlags,
                                         {"-uri", "u", "--sample=0x10", "-types=false", "-json", "-min", "2.5"});
  EXPECT_EQ(o.uri, "u");
  EXPECT_EQ(o.out, "site");
  EXPECT_EQ(o.sample, 16);
  EXPECT_FALSE(o.types);
  EXPECT_TRUE(o.json);
  // An exact comparison works because 2.5 has an exact binary form.
  EXPECT_EQ(o.min, 2.5);
}

TEST(FlagTableTest, HelpTakesTheHelpTextsAndTheRecordsDefaults) {
  RunOptions o;
  FlagSet set("run");
  BindFlags<RunOptions>(set, kRunFlags, o);
  // Entries are sorted by name, not kept in table order, and an empty, false or zero default is
  // not shown: uri, json and min have no "(default ...)".
  EXPECT_EQ(set.Help(),
            "Usage of run:\n"
            "  -json\n    \tEmit the report as JSON instead of text\n"
            "  -min float\n    \tMinimum %\n"
            "  -out string\n    \tOutput (default \"site\")\n"
            "  -sample int\n    \tRows to sample (default 100)\n"
            "  -types\n    \tCheck types (optional) (default true)\n"
            "  -uri string\n    \tConnection (required)\n");
}

TEST(FlagTableTest, ExitsOnHelpParseErrorsAndMissingRequiredFlags) {
  // These two lines open the help because json sorts first. EXPECT_EXIT runs the call in a child
  // process and matches its standard error, so "^" also proves that nothing is printed before
  // them.
  const std::string help = "Usage of run:\n  -json\n";
  EXPECT_EXIT(ParseCommandFlags("run", kRunFlags, {"-h"}), ::testing::ExitedWithCode(0), "^" + help);
  EXPECT_EXIT(ParseCommandFlags("run", kRunFlags, {"-sample", "x"}), ::testing::ExitedWithCode(2),
              "^invalid value \"x\" for flag -sample: parse error\n" + help);
  EXPECT_EXIT(ParseCommandFlags("run", kRunFlags, {"-out", "o"}), ::testing::ExitedWithCode(1), "^" + help);
  // An explicit empty value counts as missing, since RequireFlags looks at the field's content and
  // not at whether the flag was given.
  EXPECT_EXIT(ParseCommandFlags("run", kRunFlags, {"-uri="}), ::testing::ExitedWithCode(1), "^" + help);
}

TEST(FlagTableTest, SchemaTakesTheSchemaTextsTypesAndDefaults) {
  const std::vector<FlagSchema> got = FlagTable(kRunFlags).Schema();
  const std::vector<FlagSchema> want = {
      {"uri", "string", "Connection.", true, "", "RUN_URI"},
      {"out", "string", "Output directory.", false, "site", ""},
      {"sample", "int", "Rows to sample.", false, "100", ""},
      {"types", "bool", "Check types (optional).", false, "true", ""},  // only "(required)" goes
      {"json", "bool", "Emit the report as JSON instead of text.", false, "false", ""},
      {"min", "string", "Minimum percentage.", false, "0", ""},
  };
  // Stops the test on a size mismatch, so the loop below can't index past the end of got.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_EQ(got[i].type, want[i].type) << want[i].name;
    EXPECT_EQ(got[i].description, want[i].description) << want[i].name;
    EXPECT_EQ(got[i].required, want[i].required) << want[i].name;
    EXPECT_EQ(got[i].default_value, want[i].default_value) << want[i].name;
    EXPECT_EQ(got[i].env, want[i].env) << want[i].name;
  }
}

TEST(ProgramTest, UsageTextAlignsTheCommandsAndEndsAsAsked) {
  Program p{.name = "tool", .description = "A tool.", .version = "1.0", .commands = kCommands};
  EXPECT_EQ(UsageText(p),
            "Usage: tool <command> [options]\n"
            "Commands:\n"
            "  run  - Run it\n"
            "  go   - Go\n");
  // Listing "schema" widens the name column from 3 to 6 letters, so the run and go lines gain
  // three spaces as well.
  p.usage_end = UsageEnd::kSchemaAndHelpHint;
  EXPECT_EQ(UsageText(p),
            "Usage: tool <command> [options]\n"
            "Commands:\n"
            "  run     - Run it\n"
            "  go      - Go\n"
            "  schema  - Print this skill's machine-readable JSON self-description\n"
            "\n"
            "Run 'tool run -h' for options.\n");
}

TEST(ProgramTest, SchemaListsTheCommandsThenSchema) {
  const Program p{.name = "tool", .description = "A tool.", .version = "1.0", .commands = kCommands};
  const SkillSchema s = buildSchema(p);
  EXPECT_EQ(s.name, "tool");
  EXPECT_EQ(s.description, "A tool.");
  // Two rows of kCommands plus the schema entry added after them.
  ASSERT_EQ(s.commands.size(), 3u);
  EXPECT_EQ(s.commands[0].name, "run");
  EXPECT_EQ(s.commands[0].description, "Run it.");
  EXPECT_EQ(s.commands[0].flags.size(), 6u);
  EXPECT_EQ(s.commands[1].name, "go");
  EXPECT_EQ(s.commands[1].description, "Go somewhere.");
  EXPECT_EQ(s.commands[2].name, "schema");
  EXPECT_EQ(s.commands[2].description, "Print this skill's machine-readable JSON self-description.");
  EXPECT_TRUE(s.commands[2].flags.empty());
}

TEST(ProgramTest, StartingStepFollowsTheCommandWord) {
  struct Case {
    std::vector<std::string> words;
    std::string_view want;
  };
  // The word is matched exactly, so "Run" finds no step, and neither does a lone program name or
  // "version".
  const Case cases[] = {{{"tool"}, ""},
                        {{"tool", "go", "-x"}, "Failed to go: "},
                        {{"tool", "run"}, "Failed to run: "},
                        {{"tool", "schema"}, "Failed to print schema: "},
                        {{"tool", "version"}, ""},
                        {{"tool", "Run"}, ""}};
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // The pointers refer into c.words, which must stay unchanged while argv is in use.
    for (const std::string& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
    EXPECT_EQ(StartingStep(kCommands, static_cast<int>(argv.size()), argv.data()), c.want) << c.words.back();
  }
}

TEST(ProgramTest, RunsTheNamedCommandWithTheRestOfTheArguments) {
  const Program p{.name = "tool", .description = "A tool.", .version = "1.0", .commands = kCommands};
  std::string words[] = {"tool", "go", "-uri", "u", "-sample", "3"};
  char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), words[4].data(),
                  words[5].data()};
  EXPECT_EQ(RunProgram(p, 6, argv), 7);
  EXPECT_EQ(g_ran.uri, "u");
  EXPECT_EQ(g_ran.sample, 3);

  testing::internal::CaptureStdout();
  // Starting at argv + 3 puts "u" in the program name's place and "-sample" in the command word's;
  // the count of 2 leaves "3" out.
  EXPECT_EQ(RunProgram(p, 2, argv + 3), 1);  // "-sample" names no command
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown command: -sample\n" + UsageText(p));
}

}  // namespace
}  // namespace quarn
