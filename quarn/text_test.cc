/*
 * Pins down the exact results of the text helpers and of the number parsers from numbers.h. Most
 * tests loop over a table of inputs and expected values, and many print the input on failure so
 * that the failing row can be told from the others. The parser tests check both the value and the
 * kind of error, because syntax and range errors are told apart.
 */
#include "quarn/text.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "quarn/numbers.h"

namespace quarn {
namespace {

TEST(TrimSpaceTest, RemovesAsciiAndUnicodeSpace) {
  EXPECT_EQ(TrimSpace(" \t\r\n\v\fx y\n"), "x y");
  EXPECT_EQ(TrimSpace("\u00a0\u2003x\u3000"), "x");
  EXPECT_EQ(TrimSpace("\ufeffx"), "\ufeffx");  // a BOM is not space
  EXPECT_EQ(TrimSpace("   "), "");
  EXPECT_EQ(TrimSpace("\xff "), "\xff");
  // ASCII and other space in turn at either end, around ASCII or other text.
  EXPECT_EQ(TrimSpace(" \u00a0 \u2003\tx\t\u3000 \u00a0\n"), "x");
  // Only the ends are trimmed; the spaces between the two letters stay.
  EXPECT_EQ(TrimSpace("\n\u2028\u00e9 x \u00e9\u2029 "), "\u00e9 x \u00e9");
  EXPECT_EQ(TrimSpace(" x\u00a0"), "x");
  EXPECT_EQ(TrimSpace("\u00a0x "), "x");
  EXPECT_EQ(TrimSpace(" \u00a0 "), "");
  EXPECT_EQ(TrimSpace(" \xe2\x80 "), "\xe2\x80");  // a cut-off sequence is no space
}

TEST(QuoteTest, EscapesLikeMessagesNeed) {
  // The expected texts are mostly raw strings, so a backslash in them is a character of the output
  // and not an escape for the compiler.
  const struct { const char* in; const char* want; } cases[] = {
      {"ten", R"("ten")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r\a\b\f\v", R"("\n\t\r\a\b\f\v")"},
      {"\x01\x7f", R"("\x01\x7f")"},
      {"caf\u00e9", "\"caf\u00e9\""},
      {"\u00a0\u2028\ufeff", R"("\u00a0\u2028\ufeff")"},
      {"\xff", R"("\xff")"},
      {"\U000F0000", R"("\U000f0000")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(ToLowerTowardAsciiTest, FoldsOnlyTowardAscii) {
  EXPECT_EQ(ToLowerTowardAscii("Primary \u212Aey"), "primary key");
  EXPECT_EQ(ToLowerTowardAscii("JO\u0130NS"), "joins");
  EXPECT_EQ(ToLowerTowardAscii("\u00dcBER \xff"), "\u00dcber \xff");
}

TEST(FormatFloatTest, ShortestWithExponentRule) {
  // 0.1 + 0.2 needs all 17 significant digits to read back as the same double.
  const struct { double in; const char* want; } cases[] = {
      {42, "42"}, {2.5, "2.5"}, {1234567, "1.234567e+06"}, {0.00001, "1e-05"},
      {123456, "123456"}, {0.0001, "0.0001"}, {-0.5, "-0.5"}, {0, "0"},
      {1e21, "1e+21"}, {1e100, "1e+100"}, {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.in), c.want);
}

TEST(FormatOneDecimalTest, RoundedShares) {
  // Comparing text lets the not-a-number row use plain equality, which the double itself would
  // fail.
  const struct { double in; const char* want; } cases[] = {
      {66.7, "66.7"}, {100, "100.0"}, {0, "0.0"}, {79.95, "80.0"}, {-0.04, "-0.0"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatOneDecimal(c.in), c.want) << c.in;
}

TEST(ParseIntTest, BasesUnderscoresAndRange) {
  // A leading zero alone means octal, so "040" is 32, and an underscore may follow a base prefix
  // directly.
  const struct { const char* in; int64_t want; } ok[] = {
      {"32", 32}, {"0x20", 32}, {"0X20", 32}, {"040", 32}, {"0o40", 32}, {"0b100000", 32},
      {"-0x20", -32}, {"+7", 7}, {"1_000", 1000}, {"0x_20", 32}, {"0", 0},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
  };
  for (const auto& c : ok) {
    auto v = ParseInt(c.in);
    // ASSERT leaves the test here, so the next line never dereferences a result that holds an
    // error.
    ASSERT_TRUE(v.has_value()) << c.in;
    EXPECT_EQ(*v, c.want) << c.in;
  }
  // "08" fails because 8 is no octal digit.
  for (const char* bad : {"", "ten", "1_", "_1", "1__0", "0x", "08", "1.0", "+", " 1"}) {
    auto v = ParseInt(bad);
    ASSERT_FALSE(v.has_value()) << bad;
    EXPECT_EQ(v.error(), NumError::kSyntax) << bad;
  }
  // One above INT64_MAX: well spelled, but out of range.
  EXPECT_EQ(ParseInt("9223372036854775808").error(), NumError::kRange);
  EXPECT_EQ(ParseDecimalInt("0x20").error(), NumError::kSyntax);
  // In the decimal parser leading zeros do not switch to octal.
  EXPECT_EQ(*ParseDecimalInt("-0042"), -42);
}

TEST(ParseFloatTest, Syntax) {
  // The large integer is 2 to the 63rd, which a double holds exactly. "1e-400" is too small for a
  // double and reads as 0 without an error, while "1e400" below is a range error.
  const struct { const char* in; double want; } ok[] = {
      {"1", 1}, {"-2.5", -2.5}, {".5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"1E-2", 0.01},
      {"0x1p4", 16}, {"0x1.8P1", 3}, {"1_000.5", 1000.5}, {"9223372036854775808", 9223372036854775808.0},
      {"1e-400", 0},
  };
  for (const auto& c : ok) {
    auto v = ParseFloat(c.in);
    ASSERT_TRUE(v.has_value()) << c.in;
    EXPECT_EQ(*v, c.want) << c.in;
  }
  EXPECT_TRUE(std::isinf(*ParseFloat("-Infinity")));
  EXPECT_TRUE(std::isinf(*ParseFloat("INF")));
  EXPECT_TRUE(std::isnan(*ParseFloat("NaN")));
  // "0x1" is refused because a hexadecimal float needs its "p" exponent.
  for (const char* bad : {"", ".", "e5", "1e", "0x1", "1_", "_1", "1._5", "+nan", "abc", "1.2.3", "0x"}) {
    EXPECT_FALSE(ParseFloat(bad).has_value()) << bad;
  }
  EXPECT_EQ(ParseFloat("1e400").error(), NumError::kRange);
}

}  // namespace
}  // namespace quarn
