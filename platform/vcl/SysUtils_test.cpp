/*
 * Checks the conversion and text functions with tables of inputs and expected results, each run by
 * one loop that names the failing row. The tables concentrate on limits: the ends of the int
 * range, bytes next to the letters, malformed characters and paths that end in a separator.
 */
#include "platform/vcl/SysUtils.h"

#include <gtest/gtest.h>

TEST(StrToInt, AcceptsDecimalAndHexadecimal) {
  // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
  const std::pair<const char*, int> cases[] = {
      {"0", 0},         {"42", 42},          {"  42", 42},         {"-5", -5},
      {"+7", 7},        {"$1F", 31},         {"0x1f", 31},         {"x1F", 31},
      {"0X1f", 31},     {"X10", 16},         {"$FFFFFFFF", -1},    {"$00000000FF", 255},
      {"2147483647", 2147483647},            {"-2147483648", -2147483647 - 1},
  };
  for (auto [text, value] : cases) EXPECT_EQ(StrToInt(text), value) << text;
}

TEST(StrToInt, RejectsWithTheConversionMessage) {
  const char* cases[] = {"", " ", "$", "0x", "-$5", "-", "+", "12a", "42 ", "2147483648",
                         "-2147483649", "$100000000", "1 2", "--1", "0x-1"};
  for (const char* text : cases) {
    try {
      StrToInt(text);
      // Reached only when StrToInt returns instead of raising.
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
    }
  }
}

TEST(AnsiSameText, ComparesCharactersWithoutCaseInTheCodePage) {
  // The accented rows need a UTF-8 process locale, where C3 A9 and C3 89 are one letter in two
  // cases. The literals around FF are split because a hex escape would otherwise swallow the "b"
  // after it.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"", "", true},           {"Title", "tITLE", true},   {"abc", "abd", false},
      {"ab", "abc", false},     {"abc", "ab", false},       {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},
      {"\xFF", "\xFF", true},   {"\xFF", "\xFE", false},    {"a\xFF" "b", "A\xFF" "B", true},
      {"\xC3", "\xC3\xA9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiSameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// Only A to Z: the bytes of other characters stay, in any code page.
TEST(LowerCase, ChangesAToZOnlyAndSameTextComparesSo) {
  // "@", "[", "`" and "{" are the direct neighbours of A to Z and a to z, so a range one too wide
  // shows up here.
  EXPECT_EQ(LowerCase("Pages\\INTRO.htm @[`{"), "pages\\intro.htm @[`{");
  EXPECT_EQ(LowerCase("\xC3\x89T\xC3\x89 \xC9"), "\xC3\x89t\xC3\x89 \xC9");
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"", "", true},         {"clNavy", "CLNAVY", true},       {"true", "TRUE", true},
      {"true", "true ", false}, {"\xC3\xA9", "\xC3\x89", false}, {"@", "`", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(ExtractFileName, TakesTheTextAfterTheLastBackslashColonOrSlash) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Themes\\Blue.qss", "Blue.qss"}, {"C:Blue.qss", "Blue.qss"}, {"themes/blue.qss", "blue.qss"},
      {"a\\b/c:d.htm", "d.htm"},            {"lumivex:intro.htm", "intro.htm"},
      {"plain.htm", "plain.htm"},           {"folder\\", ""},           {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
}
