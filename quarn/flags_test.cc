/*
 * Checks flag parsing and the help layout by exact text. The main test runs a table of argument
 * lists, each against a fresh Fixture whose bound variables are rendered into one line, so a case
 * also shows flags that should not have changed. The other tests bind their own variables to cover
 * a defined help flag, non-zero defaults and the printed help.
 */
#include "quarn/flags.h"

#include <gtest/gtest.h>

#include "quarn/text.h"

namespace quarn {
namespace {

// A flag set with one flag of every kind, and the values after parsing in
// one comparable line.
struct Fixture {
  std::string dir;
  int64_t n = 0;
  double f = 0;
  bool profile = false;
  FlagSet flags{"produce"};

  // The set keeps the addresses of these members, so a Fixture must stay where it was built; the
  // deleted copy operations of FlagSet keep it from being copied.
  Fixture() {
    flags.Bind("dir", &dir, "directory");
    flags.Bind("n", &n, "count");
    flags.Bind("f", &f, "fraction");
    flags.Bind("profile", &profile, "profile");
  }

  std::string Values() const {
    // The leftover arguments are joined with commas, so {"-", "-n", "1"} reads as "rest=-,-n,1".
    return "dir=" + dir + " n=" + std::to_string(n) + " f=" + FormatFloat(f) +
           " profile=" + (profile ? "true" : "false") + " rest=" + Join(flags.Rest(), ",");
  }
};

struct Case {
  std::vector<std::string> args;
  FlagSet::Outcome outcome;
  std::string want;  // the values for kOk, the message for kError
};

TEST(FlagSetTest, ParseSyntaxAndValues) {
  using O = FlagSet::Outcome;
  const std::string none = "dir= n=0 f=0 profile=false rest=";
  // The integer rows fix the accepted notations: "0x20" is 32, "017" is octal and gives 15, and
  // "-0b1_0" is a negative binary 10 with a separator, so -2. 9223372036854775808 is one above the
  // largest int64_t and must be reported as out of range, not as a parse error. In messages the
  // name has a single dash however it was typed, while bad syntax quotes the argument unchanged.
  const std::vector<Case> cases = {
      {{}, O::kOk, none},
      {{"-dir", "x"}, O::kOk, "dir=x n=0 f=0 profile=false rest="},
      {{"--dir", "x"}, O::kOk, "dir=x n=0 f=0 profile=false rest="},
      {{"--dir=x=y"}, O::kOk, "dir=x=y n=0 f=0 profile=false rest="},
      {{"-dir="}, O::kOk, none},
      {{"-dir", "-n"}, O::kOk, "dir=-n n=0 f=0 profile=false rest="},
      {{"-dir", "a", "-dir", "b"}, O::kOk, "dir=b n=0 f=0 profile=false rest="},
      {{"-profile", "false", "-dir", "x"}, O::kOk, "dir= n=0 f=0 profile=true rest=false,-dir,x"},
      {{"-profile=false"}, O::kOk, none},
      {{"--profile=T", "-n=7"}, O::kOk, "dir= n=7 f=0 profile=true rest="},
      {{"-profile=1", "-profile=F"}, O::kOk, none},
      {{"-n", "0x20"}, O::kOk, "dir= n=32 f=0 profile=false rest="},
      {{"-n", "-0b1_0"}, O::kOk, "dir= n=-2 f=0 profile=false rest="},
      {{"-n", "017"}, O::kOk, "dir= n=15 f=0 profile=false rest="},
      {{"-f", "2.5e1"}, O::kOk, "dir= n=0 f=25 profile=false rest="},
      {{"-f=-.5"}, O::kOk, "dir= n=0 f=-0.5 profile=false rest="},
      {{"word", "-dir", "x"}, O::kOk, "dir= n=0 f=0 profile=false rest=word,-dir,x"},
      {{"-dir", "x", "-", "-n", "1"}, O::kOk, "dir=x n=0 f=0 profile=false rest=-,-n,1"},
      {{"--", "-n", "1"}, O::kOk, "dir= n=0 f=0 profile=false rest=-n,1"},
      {{"-dir", "--"}, O::kOk, "dir=-- n=0 f=0 profile=false rest="},
      {{"-h"}, O::kHelp, ""},
      {{"--help"}, O::kHelp, ""},
      {{"-help=no"}, O::kHelp, ""},
      {{"-x"}, O::kError, "flag provided but not defined: -x"},
      {{"--xy=1"}, O::kError, "flag provided but not defined: -xy"},
      {{"-Dir", "x"}, O::kError, "flag provided but not defined: -Dir"},
      {{"---x"}, O::kError, "bad flag syntax: ---x"},
      {{"-=x"}, O::kError, "bad flag syntax: -=x"},
      {{"--=x"}, O::kError, "bad flag syntax: --=x"},
      {{"-dir"}, O::kError, "flag needs an argument: -dir"},
      {{"--n"}, O::kError, "flag needs an argument: -n"},
      {{"-n", "ten"}, O::kError, "invalid value \"ten\" for flag -n: parse error"},
      {{"-n="}, O::kError, "invalid value \"\" for flag -n: parse error"},
      {{"-n", "1_"}, O::kError, "invalid value \"1_\" for flag -n: parse error"},
      {{"-n", "9223372036854775808"}, O::kError,
       "invalid value \"9223372036854775808\" for flag -n: value out of range"},
      {{"-f", "a\tb"}, O::kError, "invalid value \"a\\tb\" for flag -f: parse error"},
      {{"-f", "1e999"}, O::kError, "invalid value \"1e999\" for flag -f: value out of range"},
      {{"-profile=yes"}, O::kError, "invalid boolean value \"yes\" for -profile: parse error"},
      {{"-profile="}, O::kError, "invalid boolean value \"\" for -profile: parse error"},
  };
  for (const Case& c : cases) {
    // Parse writes into the bound variables, so a shared fixture would carry one case's values
    // into the next.
    Fixture fx;
    const FlagSet::ParseResult r = fx.flags.Parse(c.args);
    const std::string label = Join(c.args, " ");
    // Fatal, because the outcome decides whether want is compared with the values or with the
    // message.
    ASSERT_EQ(r.outcome, c.outcome) << label;
    if (c.outcome == O::kOk) {
      EXPECT_EQ(fx.Values(), c.want) << label;
    } else {
      // The help cases come here as well, and their message must be empty.
      EXPECT_EQ(r.message, c.want) << label;
    }
  }
}

TEST(FlagSetTest, DefinedHelpFlagIsAnOrdinaryFlag) {
  bool h = false;
  FlagSet flags("x");
  // Only "h" is bound. It then acts as a plain boolean, while "help" is still undefined and asks
  // for help.
  flags.Bind("h", &h, "");
  EXPECT_EQ(flags.Parse({"-h"}).outcome, FlagSet::Outcome::kOk);
  EXPECT_TRUE(h);
  EXPECT_EQ(flags.Parse({"-help"}).outcome, FlagSet::Outcome::kHelp);
}

TEST(FlagSetTest, IsSetAndDefaults) {
  // None of the defaults is a zero value, so a flag that Parse cleared without being told to would
  // be noticed.
  std::string lang = "en";
  int64_t sample = 100;
  bool types = true;
  double min = 0.5;
  FlagSet flags("x");
  flags.Bind("lang", &lang, "");
  flags.Bind("sample", &sample, "");
  flags.Bind("require-types", &types, "");
  flags.Bind("min", &min, "");
  // Both flags are given a zero value, which must still count as set: IsSet goes by appearance on
  // the command line, not by a difference from the default.
  ASSERT_EQ(flags.Parse({"-lang=", "-require-types=false"}).outcome, FlagSet::Outcome::kOk);
  EXPECT_TRUE(flags.IsSet("lang"));
  EXPECT_TRUE(flags.IsSet("require-types"));
  EXPECT_FALSE(flags.IsSet("sample"));
  // An unknown name is simply not set; asking for it is no error.
  EXPECT_FALSE(flags.IsSet("nope"));
  EXPECT_EQ(lang, "");
  EXPECT_FALSE(types);
  EXPECT_EQ(sample, 100);
  EXPECT_EQ(min, 0.5);
}

TEST(FlagSetTest, HelpLayout) {
  // The defaults are chosen by how they print: the text with a quote mark must come out escaped,
  // and empty, false and zero values must print no default at all.
  std::string theme = "system", x, author_url, quote = "a\"b";
  bool v = false, require_types = true, b = true;
  int64_t sample = 100, threshold = 0;
  double min = 2.5, max = 0;
  FlagSet flags("render");
  // The line break in the help must be followed by the same indent as the first line.
  flags.Bind("theme", &theme, "Initial theme: light,\ndark, or system");
  flags.Bind("v", &v, "verbose");
  // The percent signs must come through unchanged, as help is plain text and not a format string.
  flags.Bind("require-types", &require_types, "Fail on 100% of %s");
  flags.Bind("x", &x, "one-letter text");
  flags.Bind("sample", &sample, "Documents to sample");
  flags.Bind("threshold", &threshold, "Zero default");
  flags.Bind("min", &min, "Minimum");
  flags.Bind("max", &max, "Zero float");
  // A one-letter boolean that is true by default keeps name, help and default on one line.
  flags.Bind("b", &b, "short with default");
  // An empty help still yields its indented line, which holds nothing after the tab.
  flags.Bind("author-url", &author_url, "");
  flags.Bind("quote", &quote, "quoted default");
  // Entries follow the bytes of the names and not the order of binding: "theme" was bound first
  // but comes after "sample", and before "threshold" because "e" is below "r".
  const std::string want =
      "Usage of render:\n"
      "  -author-url string\n"
      "    \t\n"
      "  -b\tshort with default (default true)\n"
      "  -max float\n"
      "    \tZero float\n"
      "  -min float\n"
      "    \tMinimum (default 2.5)\n"
      "  -quote string\n"
      "    \tquoted default (default \"a\\\"b\")\n"
      "  -require-types\n"
      "    \tFail on 100% of %s (default true)\n"
      "  -sample int\n"
      "    \tDocuments to sample (default 100)\n"
      "  -theme string\n"
      "    \tInitial theme: light,\n"
      "    \tdark, or system (default \"system\")\n"
      "  -threshold int\n"
      "    \tZero default\n"
      "  -v\tverbose\n"
      "  -x string\n"
      "    \tone-letter text\n";
  EXPECT_EQ(flags.Help(), want);
}

TEST(FlagSetTest, HelpOfEmptySet) {
  // With nothing bound the heading stands alone, ended by its newline.
  FlagSet flags("lint");
  EXPECT_EQ(flags.Help(), "Usage of lint:\n");
}

}  // namespace
}  // namespace quarn
