/*
 * Checks the text functions against tables of inputs, each mismatch printing the text that caused
 * it, with stress on empty texts, missing separators and indexes outside the fields.
 */
#include "viewer/uComunes.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldCount, CountsFieldsButAnswersZeroWithoutASeparator) {
  struct Case {
    const char* text;
    char separator;
    int count;
  };
  // Separators match by exact byte: "800X600" holds no 'x' and answers 0. "||" makes 3 fields less
  // the trailing one, hence 2.
  const Case cases[] = {
      {"", '|', 0},      {"abc", '|', 0}, {"a|b", '|', 2},  {"a|b|", '|', 2},
      {"|", '|', 1},     {"||", '|', 2},  {"|a", '|', 2},   {"a||b", '|', 3},
      {"800X600", 'x', 0}, {"800x600", 'x', 2}, {"a\\b\\", '\\', 2},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldCount(c.text, c.separator), c.count) << c.text;
}

TEST(GetField, TakesOneFieldAndNeverFails) {
  struct Case {
    const char* text;
    char separator;
    int index;
    const char* field;
  };
  // Indexes 0 and -1 lie below the first field, so the loop never starts and the result stays
  // empty.
  const Case cases[] = {
      {"a|b|c", '|', 2, "b"},   {"a|b|c", '|', 3, "c"},     {"a||c", '|', 2, ""},
      {"abc", '|', 1, "abc"},   {"abc", '|', 2, ""},        {"|b", '|', 1, ""},
      {"|b", '|', 2, "b"},      {"a|b|", '|', 3, ""},       {"a|b", '|', 0, ""},
      {"a|b", '|', -1, ""},     {"800x600", 'x', 2, "600"}, {"800X600", 'x', 1, "800X600"},
      {"", '|', 1, ""},         {"true|false|true", '|', 3, "true"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetField(c.text, c.separator, c.index), c.field) << c.text << " #" << c.index;
}

TEST(IsTrue, OnlyTrueInAnyCase) {
  for (const char* yes : {"true", "TRUE", "True", "tRuE"}) EXPECT_TRUE(IsTrue(yes)) << yes;
  // The byte 0xD2 is no letter from A to Z, so ignoring case must not turn it into an r.
  for (const char* no : {"", "yes", "1", " true", "true ", "truee", "tru", "t\xd2ue"})
    EXPECT_FALSE(IsTrue(no)) << no;
}

TEST(AddBackslash, OnlyTheBackslashCounts) {
  const char* cases[][2] = {
      {"", ""}, {"C:\\Books", "C:\\Books\\"}, {"C:\\Books\\", "C:\\Books\\"},
      {"/tmp/x/", "/tmp/x/\\"}, {"\\", "\\"},
  };
  for (auto& c : cases) EXPECT_EQ(AddBackslash(c[0]), c[1]) << c[0];
}

}  // namespace
