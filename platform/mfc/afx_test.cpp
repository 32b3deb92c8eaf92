#include "platform/mfc/afx.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>

namespace {

constexpr const char* kUtf8 = "C.UTF-8";
// Big5: the trail byte of a character may have the value of a backslash or of a letter.
constexpr const char* kBig5 = "zh_TW.BIG5";

// The ANSI code page for the life of the object.
class CodePage {
 public:
  explicit CodePage(const char* locale) : old_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, locale) != nullptr;
  }
  ~CodePage() { std::setlocale(LC_ALL, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

bool HaveBig5() { return CodePage(kBig5).ok(); }

struct SearchCase {
  const char* codePage;
  const char* text;
  const char* call;
  int (*run)(CString);
  int expected;
};
#define CASE(codePage, text, call, expected) {codePage, text, #call, [](CString s) { return int(s.call); }, expected}

TEST(String, SearchGoesCharacterByCharacterInTheCodePage) {
  if (!HaveBig5()) GTEST_SKIP() << "locale zh_TW.BIG5 missing (.ci/install-deps builds it)";
  const SearchCase cases[] = {
      // \xB3\x5C ends in a backslash byte, \xA4\x41 in an "A".
      CASE(kBig5, "\xB3\x5C", ReverseFind('\\'), -1),
      CASE(kBig5, "a\\\xB3\x5C", ReverseFind('\\'), 1),
      CASE(kBig5, "\xB3\x5C\\", Find('\\'), 2),
      CASE(kBig5, "\\\xB3\x5C\\", Find('\\', 1), 3),
      CASE(kBig5, "\xB3\x5C\\", Find("\\"), 2),
      CASE(kBig5, "\xB3\x5C\\", Find("\\\\"), -1),  // bytes 1 and 2 are no two characters
      CASE(kBig5, "\xA4\x41=1&A=2", Find("A="), 5),
      CASE(kBig5, "\xA4\x41" "A", Find('A'), 2),
      CASE(kBig5, "\xB3\x5C", Find('\xB3'), -1),  // a lead byte is no character by itself
      CASE(kBig5, "\xB3/x", ReverseFind('/'), 1),  // "/" is no trail byte: the lead stands alone
      // Alpha lower-cased is \xA3\x5C.
      CASE(kBig5, "\\\xA3\x44", MakeLower().ReverseFind('\\'), 0),
      CASE(kBig5, "\xA2\xCF" "B", CompareNoCase("\xA2\xE9" "b"), 0),  // full-width capital and small A
      CASE(kBig5, "\xA4\x41", CompareNoCase("\xA4\x61") != 0, 1),  // two characters that differ in their trail
      // UTF-8: \xC3\xA9 is "é"; a stray byte is a character of its own.
      CASE(kUtf8, "\xC3\xA9", Find('\xA9'), -1),
      CASE(kUtf8, "\xA9\xC3\xA9", ReverseFind('\xA9'), 0),
      CASE(kUtf8, "a\xC3\xA9", Find("\xA9"), -1),
      CASE(kUtf8, "a\xC3\xA9", Find("\xC3\xA9"), 1),
      CASE(kUtf8, "\xC3/x", ReverseFind('/'), 1),
      CASE(kUtf8, "\xF0\x9F\x98\x80/x", ReverseFind('/'), 4),
      CASE(kUtf8, "\xC3\x84\xC3\x96", CompareNoCase("\xC3\xA4\xC3\xB6"), 0),
      // Starts at and past the end.
      CASE(kUtf8, "abc", Find('c', 3), -1),
      CASE(kUtf8, "abc", Find('a', 4), -1),
      CASE(kUtf8, "abc", Find('a', -1), -1),
      CASE(kUtf8, "abc", Find("", 3), 3),
      CASE(kUtf8, "abc", Find("", 4), -1),
  };
  for (const SearchCase& c : cases) {
    CodePage cp(c.codePage);
    EXPECT_EQ(c.run(c.text), c.expected) << c.codePage << ": \"" << c.text << "\"." << c.call;
  }
}

TEST(String, LowerCasingKeepsEveryCharacterWhole) {
  if (!HaveBig5()) GTEST_SKIP() << "locale zh_TW.BIG5 missing (.ci/install-deps builds it)";
  struct Case {
    const char* codePage;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {kUtf8, "\xC3\x80\xC3\x89/ABC.TXT", "\xC3\xA0\xC3\xA9/abc.txt"},
      {kUtf8, "\xD0\x94\xD0\x9E\xD0\x9C", "\xD0\xB4\xD0\xBE\xD0\xBC"},
      {kUtf8, "\xC4\xB0X", "\xC4\xB0x"},              // a small form one byte shorter: kept, and on it goes
      {kUtf8, "\xC3X\xA9Y", "\xC3x\xA9y"},            // stray bytes stay
      {kBig5, "\xA4\x41X", "\xA4\x41x"},              // the trail byte "A" stays
      {kBig5, "\xA2\xCF.HTM", "\xA2\xE9.htm"},        // full-width A
      {kBig5, "\xA3\x44\xB3\x5C", "\xA3\x5C\xB3\x5C"},  // Alpha to alpha
  };
  for (const Case& c : cases) {
    CodePage cp(c.codePage);
    CString s(c.text);
    s.MakeLower();
    EXPECT_STREQ(s, c.expected) << c.codePage << ": \"" << c.text << "\"";
  }
}

TEST(String, CutsClampTheirArguments) {
  const CString s("abc");
  struct Case {
    CString got;
    const char* expected;
  };
  const Case cases[] = {
      {s.Mid(1), "bc"},         {s.Mid(4), ""},         {s.Mid(-2, 2), "ab"},  {s.Mid(1, INT_MAX), "bc"},
      {s.Mid(1, -1), ""},       {s.Left(-1), ""},       {s.Left(9), "abc"},    {s.Right(2), "bc"},
      {s.Right(9), "abc"},      {s.Right(-1), ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.got, c.expected);
}

}  // namespace
