/*
 * Checks the configuration functions with tables of inputs and expected results, without a window
 * or a browser. Lines turns a text into the string list the functions take, and All turns a list
 * back into a vector for comparison. The tables put accepted inputs beside near misses, since
 * small differences in blanks, case or markers change the result.
 */
#include "viewer/uMain_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/SysUtils.h"

namespace {

// The tests end lines with CR LF or with LF alone, and both have to split the same way.
TStringList Lines(const std::string& text) {
  TStringList l;
  l.SetText(text);
  return l;
}

// A vector can be compared as a whole, so missing, extra and reordered lines all show.
std::vector<std::string> All(const TStringList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.Count(); ++i) out.push_back(l[i]);
  return out;
}

// "TITLE" without "=" is passed over, and of the two lines that answer the first wins. Only the
// first "=" splits, so VERSION gives "a=b". Blanks belong to key and value: " DIR" is not "DIR".
// An empty value and a missing key both give "".
TEST(ConfigValue, FirstLineWhoseKeyMatchesWithoutRegardToCase) {
  const TStringList config = Lines(
      "no equals sign\r\n"
      "TITLE\r\n"
      "title=My Book\r\n"
      "TITLE=Second\r\n"
      "VERSION=a=b\r\n"
      " DIR=blank before\r\n"
      "EMPTY=\r\n"
      "WEB= http://x \r\n"
      "\xc3\xa9T\xc3\xa9=summer\n");
  const char* cases[][2] = {
      {"TITLE", "My Book"}, {"Title", "My Book"}, {"VERSION", "a=b"},
      {"DIR", ""},          {" DIR", "blank before"}, {"EMPTY", ""},
      {"WEB", " http://x "}, {"ABSENT", ""},        {"no equals sign", ""},
      {"\xc3\x89T\xc3\x89", "summer"},
  };
  for (auto& c : cases) EXPECT_EQ(ConfigValue(config, c[0]), c[1]) << c[0];
}

// Hexadecimal covers all 32 bits, so $FFFFFFFF is -1. The value sets the limit, not the number of
// digits: $000000001 passes and $123456789 does not. Blanks may lead but not trail, and a sign
// before "$" is refused. The lowest int is written as a subtraction because 2147483648 does not
// fit an int.
TEST(TextToInt, DecimalOrHexadecimal) {
  const std::pair<const char*, int> good[] = {
      {"$1F", 31}, {"0x1f", 31}, {"x1F", 31}, {"0X1F", 31}, {"X1f", 31}, {"-5", -5}, {"+7", 7},
      {"$FFFFFFFF", -1}, {"  42", 42}, {"-2147483648", -2147483647 - 1}, {"2147483647", 2147483647},
      {"$000000001", 1},
  };
  for (auto& [text, value] : good) EXPECT_EQ(TextToInt(text), value) << text;
  for (const char* bad : {"-$5", "+$5", "12a", "2147483648", "-2147483649", "$", "", "5 ", " ",
                          "$123456789", "0x", "--5", "1 2"}) {
    try {
      // Must raise; reaching the next statement means the text was accepted.
      TextToInt(bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
}

// Red is the low byte and blue the high one of the three, so $FF0000 is clBlue. System colours
// have the top bit set and need the cast to TColor.
TEST(TextToColor, ColourNamesInAnyCaseOrIntegers) {
  const std::pair<const char*, TColor> cases[] = {
      {"clred", 0x0000FF},          {"CLRED", 0x0000FF},
      {"ClReD", 0x0000FF},          {"CLBTNFACE", TColor(0x8000000F)},
      {"$FF0000", clBlue},          {"clNone", 0x1FFFFFFF},
      {"cldefault", 0x20000000},    {"cl3ddkshadow", TColor(0x80000015)},
      {"clGradientInactiveCaption", TColor(0x8000001C)}, {"clScrollBar", TColor(0x80000000)},
      {"clMedGray", 0xA4A0A0},      {"12", 12},
  };
  for (auto& [text, value] : cases) EXPECT_EQ(TextToColor(text), value) << text;
  // Names must match whole and without blanks. These match none, go on to the integer conversion
  // and fail there.
  for (const char* bad : {"red", "clRed ", " clRed", "clRe", "clRedd", "", "cl"})
    EXPECT_THROW(TextToColor(bad), EConvertError) << bad;
}

// Markers must match exactly, in case and in blanks. A marker that does not count is an ordinary
// line and lands in the list, as do the lines before it when the list starts at the top.
TEST(PageList, BetweenTheMarkers) {
  struct Case {
    const char* what;
    std::string config;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {"both markers", "TITLE=x\n##### PAGES #####\na.htm|0|0\nb.htm|1|0\n##### END #####\nAFTER=1\n",
       {"a.htm|0|0", "b.htm|1|0"}},
      {"no PAGES marker: from the first line", "TITLE=x\na.htm|0|0\n##### END #####\nb.htm|1|0\n",
       {"TITLE=x", "a.htm|0|0"}},
      {"PAGES on the first line is no marker", "##### PAGES #####\na.htm|0|0\n",
       {"##### PAGES #####", "a.htm|0|0"}},
      {"PAGES on the last line", "TITLE=x\n##### PAGES #####\n", {}},
      {"lower-case markers", "TITLE=x\n##### pages #####\na|0\n##### end #####\n",
       {"TITLE=x", "##### pages #####", "a|0", "##### end #####"}},
      {"no END marker: to the last line", "T=x\n##### PAGES #####\na|0\nb|1", {"a|0", "b|1"}},
      {"the first PAGES marker counts", "T\n##### PAGES #####\na\n##### PAGES #####\nb\n",
       {"a", "##### PAGES #####", "b"}},
      {"marker with a blank is no marker", "T\n##### PAGES ##### \na\n",
       {"T", "##### PAGES ##### ", "a"}},
      {"END right after PAGES", "T\n##### PAGES #####\n##### END #####\na\n", {}},
      {"one line", "a|0", {"a|0"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    // A new list for each case, because BuildPageList only appends.
    TStringList pages;
    BuildPageList(Lines(c.config), pages);
    EXPECT_EQ(All(pages), c.pages) << c.what;
  }
}

// Each removal happens once: "C:\D\C:\D\x.htm" loses the first folder and keeps "c:/d/x.htm". The
// folder is cut before the prefix, and also from the middle, so "Lumivex:pre\C:\D\x.htm" gives
// "pre/x.htm". A DIR written with "/" never matches a path with backslashes, because slashes are
// changed last.
TEST(UrlToPageKey, RemovesTheFolderAndThePrefixOnce) {
  struct Case {
    const char* dir;  // nullptr: no DIR line
    const char* text;
    const char* key;
  };
  const Case cases[] = {
      {"C:\\Books\\Demo", "Lumivex:C:\\Books\\Demo\\Chapter1\\Page2.htm", "chapter1/page2.htm"},
      {"C:\\Books\\Demo", "C:\\Books\\Demo\\Chapter1\\Page2.htm", "chapter1/page2.htm"},
      {"C:\\Books\\Demo\\", "C:\\Books\\Demo\\Chapter1\\Page2.htm", "chapter1/page2.htm"},
      {"c:\\books\\demo", "C:\\BOOKS\\DEMO\\Page.htm", "page.htm"},
      {nullptr, "Lumivex:Chapter1\\Page2.HTM", "chapter1/page2.htm"},
      {"", "LUMIVEX:a\\B.htm", "a/b.htm"},
      {"C:\\D", "C:\\D\\C:\\D\\x.htm", "c:/d/x.htm"},
      {"C:\\D", "Lumivex:pre\\C:\\D\\x.htm", "pre/x.htm"},
      {nullptr, "Lumivex:Lumivex:x.htm", "lumivex:x.htm"},
      {"C:\\D", "lumivex:C:\\D\\lumivex:x.htm", "lumivex:x.htm"},
      {nullptr, "\xc3\x89T\xc3\x89.htm", "\xc3\x89t\xc3\x89.htm"},
      {"C:\\D", "chapter1/page2.htm", "chapter1/page2.htm"},
      {"C:\\D", "Lumivex:chapter1/page2.htm", "chapter1/page2.htm"},
      {"C:/Books/Demo", "C:\\Books\\Demo\\x.htm", "c:/books/demo/x.htm"},
      {"C:\\D", "C:\\Dx\\a.htm", "c:/dx/a.htm"},
  };
  for (const Case& c : cases) {
    TStringList config;
    config.Add("TITLE=x");
    // A null leaves the line out and "" writes an empty DIR; neither removes a folder.
    if (c.dir) config.Add(std::string("DIR=") + c.dir);
    EXPECT_EQ(UrlToPageKey(config, c.text), c.key) << (c.dir ? c.dir : "(none)") << " " << c.text;
  }
}

// The same list is changed between the two calls, so a remembered DIR would fail the second check.
TEST(UrlToPageKey, ReadsDirOnEveryCall) {
  TStringList config;
  config.Add("TITLE=x");
  EXPECT_EQ(UrlToPageKey(config, "C:\\D\\a.htm"), "c:/d/a.htm");
  config.Add("DIR=C:\\D");
  EXPECT_EQ(UrlToPageKey(config, "C:\\D\\a.htm"), "a.htm");
}

// The whole key is spelled out, so a change to the product's identifier or the path fails here
// instead of silently moving the key of each publication.
TEST(RegistryKeyFor, ThePublicationsKey) {
  EXPECT_EQ(RegistryKeyFor("demo-1"),
            "Software\\Corvantis\\Lumivex\\{3F9A6C1E-8B2D-4F70-A5E4-C19D7B2E6A58}\\EBOOKS\\demo-1");
}

}  // namespace
