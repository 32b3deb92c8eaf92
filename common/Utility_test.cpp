#include "common/Utility.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QWidget>

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/mfc/afxwin.h"
#include "platform/testsupport/testsupport.h"

namespace {

using testsupport::TestDir;

struct Case {
  const char* input;
  const char* expected;
};

void ExpectAll(CString (*fn)(CString), const char* name, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_STREQ(fn(c.input), c.expected) << name << "(\"" << c.input << "\")";
}

TEST(PathParts, SplitAtTheLastSeparator) {
  ExpectAll(FolderWithSlash, "FolderWithSlash",
            {{"", ""},
             {"file.txt", ""},
             {"C:", ""},
             {"/srv/books/", "/srv/books/"},
             {"/srv/books/Intro.HTM", "/srv/books/"},
             {"dir\\file.txt", ""}});  // a backslash is an ordinary character in paths here
  ExpectAll(FileNamePart, "FileNamePart",
            {{"", ""},
             {"Name.TXT", "name.txt"},
             {"/srv/books/", ""},
             {"/srv/Books/Form.XLS", "form.xls"},
             {"dir\\File.TXT", "dir\\file.txt"}});
  ExpectAll(ExtensionPart, "ExtensionPart",
            {{"", ""},
             {"archive.tar.GZ", ".gz"},
             {"README", "readme"},
             {"name.", "."},
             {"/srv/v1.5/Setup", ".5/setup"},
             {"http://host/Page.PHP?x=1", ".php?x=1"},
             {"http://www.example.COM/", ".com/"}});
  ExpectAll(UrlWithoutQuery, "UrlWithoutQuery",
            {{"", ""},
             {"http://Host/Path", "http://Host/Path"},
             {"http://Host/Page?A=1", "http://Host/Page"},
             {"http://host/a?b?c", "http://host/a?b"}});
}

TEST(PathParts, QueryValueTakesTheFirstKeyAndLeavesTheValueAlone) {
  struct Q {
    const char* url;
    const char* key;
    const char* expected;
  };
  const Q cases[] = {
      {"", "f", ""},
      {"http://forms/?f=a.xls&l=1", "f", "a.xls"},
      {"http://forms/?f=a.xls&l=1", "l", "1"},
      {"http://forms/?f=one&f=two", "f", "one"},
      {"http://forms/?elf=1&f=2", "f", "1"},       // the end of a longer key counts
      {"http://forms/?x=f=3", "f", "3"},           // so does a place inside a value
      {"http://forms/?F=1", "f", ""},              // letter case counts
      {"http://forms/?f=&l=1", "f", ""},
      {"http://forms/?l=1", "f", ""},
      {"http://forms/?f=a%20b+c", "f", "a%20b+c"},  // nothing is decoded
      {"http://forms/?f=1#top", "f", "1#top"},
      {"f=whole", "f", "whole"},                     // no "?": the whole text is the query
      {"http://forms/?f=1?f=2", "f", "2"},           // only what follows the last "?"
      {"http://forms/?f=50%", "f", "50%"},
  };
  for (const Q& c : cases) EXPECT_STREQ(QueryValue(c.url, c.key), c.expected) << c.url << " / " << c.key;
}

// A double-byte code page: in Big5 the trail byte of a character can have the value of an ASCII
// letter or a backslash.
class DoubleByteLocale {
 public:
  DoubleByteLocale() : old_(std::setlocale(LC_ALL, nullptr)) { ok_ = std::setlocale(LC_ALL, "zh_TW.BIG5"); }
  ~DoubleByteLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

TEST(PathParts, TwoByteCharactersAreNeverSplitOrChangedInside) {
  DoubleByteLocale big5;
  if (!big5.ok()) GTEST_SKIP() << "locale zh_TW.BIG5 missing (.ci/install-deps builds it)";
  // \xA4\x41 and \xA4\x66 end in the bytes of "A" and "f"; \xB3\x5C ends in a backslash;
  // \xA2\xCF is a full-width capital A, \xA2\xE9 its small form.
  ExpectAll(FileNamePart, "FileNamePart",
            {{"/Books/\xA4\x41X.TXT", "\xA4\x41x.txt"},
             {"/Books/\xA2\xCF.HTM", "\xA2\xE9.htm"},
             {"/Books/\xB3\x5C", "\xB3\x5C"}});
  ExpectAll(FolderWithSlash, "FolderWithSlash", {{"/Books/\xB3\x5C", "/Books/"}});
  ExpectAll(ExtensionPart, "ExtensionPart", {{"Name.\xA4\x41Z", ".\xA4\x41z"}});
  EXPECT_STREQ(QueryValue("http://forms/?\xA4\x66=1&f=2", "f"), "2");
  EXPECT_STREQ(QueryValue("http://forms/?f=\xA4\x66&l=1", "f"), "\xA4\x66");
  EXPECT_EQ(CString("\xA2\xCF" "BC").CompareNoCase("\xA2\xE9" "bc"), 0);
  EXPECT_NE(CString("\xA4\x41").CompareNoCase("\xA4\x61"), 0);
}

// The error boxes: their text, icon and caption, closed as a user would.
struct Box {
  bool shown = false;
  std::string text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

void WatchForBox(Box& box) {
  testsupport::WhenModal([&box](QWidget* w) {
    box.shown = true;
    if (auto m = qobject_cast<QMessageBox*>(w)) {
      box.text = m->text().toStdString();
      box.caption = m->windowTitle().toStdString();
      box.icon = m->icon();
    }
    testsupport::ClickButton(w, "OK");
  }, 3000);
}

class WholeFile : public testing::Test {
 protected:
  CWinApp app{"Utility Test"};
};

TEST_F(WholeFile, ReadGivesTheBytesAndFourZeroBytes) {
  for (std::string content : {std::string(), std::string("ab\0c", 4)}) {
    std::string path = testsupport::WriteFile(TestDir() + "/in.bin", content);
    DWORD length = 99;
    BYTE* block = ReadWholeFile(path.c_str(), &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, content.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), content.size()), content);
    EXPECT_EQ(std::memcmp(block + content.size(), "\0\0\0\0", 4), 0);
    free(block);
  }
}

TEST_F(WholeFile, ReadFailuresShowTheBoxWithThePathAndGiveNull) {
  testsupport::WriteFile(TestDir() + "/folder/x", "x");
  // No read permission for the owner: not read, whoever runs the program (root too).
  std::string unreadable = testsupport::WriteFile(TestDir() + "/unreadable.txt", "secret");
  chmod(unreadable.c_str(), 0200);
  for (std::string path : {TestDir() + "/missing 100%s.txt", TestDir() + "/folder", unreadable}) {
    Box box;
    WatchForBox(box);
    DWORD length = 0;
    EXPECT_EQ(ReadWholeFile(path.c_str(), &length), nullptr) << path;
    EXPECT_TRUE(box.shown) << path;
    EXPECT_EQ(box.text, "Unable to read file: " + path);
    EXPECT_EQ(box.caption, "Utility Test");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
  }
}

TEST_F(WholeFile, WriteReplacesTheWholeFile) {
  std::string path = testsupport::WriteFile(TestDir() + "/out.txt", "a much longer old content");
  const BYTE data[] = {'n', 'e', 'w', 0, '!'};
  EXPECT_TRUE(WriteWholeFile(path.c_str(), data, sizeof data));
  EXPECT_EQ(testsupport::ReadFile(path), std::string("new\0!", 5));
  EXPECT_TRUE(WriteWholeFile(path.c_str(), data, 0));
  EXPECT_EQ(testsupport::ReadFile(path), "");
  EXPECT_TRUE(WriteWholeFile((TestDir() + "/fresh.txt").c_str(), data, 3));
  EXPECT_EQ(testsupport::ReadFile(TestDir() + "/fresh.txt"), "new");
}

TEST_F(WholeFile, WriteFailuresShowTheBoxWithThePathAndGiveFalse) {
  testsupport::WriteFile(TestDir() + "/folder/x", "x");
  // No write permission for the owner: a read-only file, whoever runs the program (root too).
  std::string readOnly = testsupport::WriteFile(TestDir() + "/read-only.txt", "kept");
  chmod(readOnly.c_str(), 0444);
  for (std::string path : {TestDir() + "/no such folder/out.txt", TestDir() + "/folder", readOnly}) {
    Box box;
    WatchForBox(box);
    EXPECT_FALSE(WriteWholeFile(path.c_str(), reinterpret_cast<const BYTE*>("x"), 1)) << path;
    EXPECT_TRUE(box.shown) << path;
    EXPECT_EQ(box.text, "Failed to write file " + path);
    EXPECT_EQ(box.caption, "Utility Test");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
  }
  EXPECT_EQ(testsupport::ReadFile(readOnly), "kept");  // refused before anything was cut
}

TEST_F(WholeFile, ErrorBoxShowsTheArgumentUnchanged) {
  Box box;
  WatchForBox(box);
  ShowFormattedError("Help path is: %s", "C:\\a %d %s %% b");
  EXPECT_EQ(box.text, "Help path is: C:\\a %d %s %% b");
}

// A handler of the test's own: a program that writes its arguments, each ended by a zero byte.
class Handlers : public testing::Test {
 protected:
  void SetUp() override {
    std::string dir = TestDir() + "/handler programs";
    handler_ = dir + "/record args";
    testsupport::WriteFile(handler_,
                           "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
    chmod(handler_.c_str(), 0755);
  }
  // An application for type whose Exec line runs the handler with extra before the target.
  void Register(const std::string& type, const std::string& exec) {
    testsupport::WriteFile(TestDir() + "/data/applications/recorder.desktop",
                           "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + exec + "\n");
    testsupport::WriteFile(TestDir() + "/config/mimeapps.list",
                           "[Default Applications]\n" + type + "=recorder.desktop\n");
  }
  std::string Quoted() const { return "\"" + handler_ + "\""; }
  // The handler's arguments, once it has run.
  std::string Arguments() {
    std::string out = handler_ + ".out";
    if (!testsupport::WaitUntil([&] { return std::ifstream(out).good(); }, 10000)) return "(not started)";
    return testsupport::ReadFile(out);
  }
  std::string handler_;
};

TEST_F(Handlers, NoHandlerForTheTypeGivesFalseAndShowsNothing) {
  if (testsupport::RerunIfGLibHoldsOtherFolders()) return;
  std::string file = testsupport::WriteFile(TestDir() + "/doc.zzunknown", "\x01\x02");
  Box box;
  WatchForBox(box);
  EXPECT_FALSE(OpenInBrowser(file.c_str()));
  EXPECT_FALSE(OpenInBrowser("lvxnone://host/page"));
  EXPECT_FALSE(OpenInBrowser((TestDir() + "/missing.pdf").c_str()));
  testsupport::WaitUntil([] { return false; }, 300);
  EXPECT_FALSE(box.shown);
}

TEST_F(Handlers, TheHandlerGetsTheAddressAsOneArgument) {
  if (testsupport::RerunIfGLibHoldsOtherFolders()) return;
  Register("x-scheme-handler/lvxtest", Quoted() + " --open %u");
  std::string url = "lvxtest://host/a b/\"q\" 'x' $HOME;`id`&|*?x=1";
  EXPECT_TRUE(OpenInBrowser(url.c_str()));
  EXPECT_EQ(Arguments(), "--open" + std::string(1, '\0') + url + std::string(1, '\0'));
}

TEST_F(Handlers, TheHandlerOfTheFileTypeGetsThePathAsOneArgument) {
  if (testsupport::RerunIfGLibHoldsOtherFolders()) return;
  testsupport::RegisterFileType("application/x-lvx-test", "*.lvxdoc");
  Register("application/x-lvx-test", Quoted());  // no field code: the target goes last
  std::string file = testsupport::WriteFile(TestDir() + "/my \"doc\" $(id) 'x';&.LVXDOC", "text");
  EXPECT_TRUE(OpenInBrowser(file.c_str()));
  EXPECT_EQ(Arguments(), file + std::string(1, '\0'));
}

}  // namespace
