#include <gtest/gtest.h>

#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/testsupport/testsupport.h"
#include "platform/win/folderapi.h"
#include "platform/win/shell.h"

namespace {

using testsupport::ProcessState;
using testsupport::ReadFile;
using testsupport::TestDir;
using testsupport::WaitUntil;
using testsupport::WriteFile;
using testsupport::ZombieChildren;

const std::string kEnd(1, '\0');  // ends each recorded argument

int Code(HINSTANCE h) { return int(reinterpret_cast<INT_PTR>(h)); }

// A program that records its arguments in "<program>.out", each ended by a zero byte, and
// then runs the lines of then.
std::string WriteRecorder(const std::string& path, const std::string& then = "") {
  WriteFile(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                  "printf '%s\\0' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n" + then);
  chmod(path.c_str(), 0755);
  return path;
}

// What a recorder wrote, once it has run.
std::string Recorded(const std::string& program) {
  std::string out = program + ".out";
  if (!WaitUntil([&] { return std::ifstream(out).good(); }, 10000)) return "(not started)";
  return ReadFile(out);
}

// The test's own freedesktop folders: one application, the default for a file type of the
// test's own (*.lvxdoc) and for the scheme "lvxtest".
void Register(const std::string& exec, const std::string& keys = "") {
  const std::string dir = TestDir();
  testsupport::RegisterFileType("application/x-lvx-test", "*.lvxdoc");
  WriteFile(dir + "/data/applications/recorder.desktop",
            "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + exec + "\n" + keys);
  WriteFile(dir + "/config/mimeapps.list",
            "[Default Applications]\napplication/x-lvx-test=recorder.desktop\n"
            "x-scheme-handler/lvxtest=recorder.desktop\n");
}

std::string Quoted(const std::string& program) { return "\"" + program + "\""; }

enum class Target { File, FileUrl, Relative, Address, UnknownType, UnknownScheme, Missing, MissingUrl };
enum class Programs { Kept, None, Terminal };  // what PATH offers while the shell works

struct Case {
  const char* name;
  const char* exec;    // the Exec line after the handler
  const char* keys;    // more lines of the desktop entry
  Target target;
  Programs programs;
  int failure;         // the expected result at or below 32, or 0: the handler starts
  const char* before;  // the handler's arguments before the target
};

const Case kCases[] = {
    {"FileName", "%f", "", Target::File, Programs::Kept, 0, ""},
    {"FileNames", "%F", "", Target::File, Programs::Kept, 0, ""},
    {"UrlOfAFile", "%u", "", Target::File, Programs::Kept, 0, ""},  // GIO hands it the path
    {"UrlsOfAFile", "%U", "", Target::File, Programs::Kept, 0, ""},
    {"FileAddress", "%f", "", Target::FileUrl, Programs::Kept, 0, ""},
    {"RelativeToTheFolder", "%F", "", Target::Relative, Programs::Kept, 0, ""},
    {"Address", "--open %u", "", Target::Address, Programs::Kept, 0, "--open"},
    {"Addresses", "%U", "", Target::Address, Programs::Kept, 0, ""},
    // A handler that takes file names only would get nothing for a web address.
    {"AddressToAFileNameHandler", "%f", "", Target::Address, Programs::Kept, SE_ERR_ASSOCINCOMPLETE, ""},
    {"TerminalHandlerInTheTerminal", "%f", "Terminal=true\n", Target::File, Programs::Terminal, 0, ""},
    {"TerminalHandlerWithoutTerminal", "%f", "Terminal=true\n", Target::File, Programs::None,
     SE_ERR_ASSOCINCOMPLETE, ""},
    {"HandlerNotInstalled", "%f", "TryExec=/nonexistent/lvx-viewer\n", Target::File, Programs::Kept,
     SE_ERR_NOASSOC, ""},
    {"NoApplicationForTheType", "%f", "", Target::UnknownType, Programs::Kept, SE_ERR_NOASSOC, ""},
    {"NoApplicationForTheScheme", "%u", "", Target::UnknownScheme, Programs::Kept, SE_ERR_NOASSOC, ""},
    {"MissingFile", "%f", "", Target::Missing, Programs::Kept, SE_ERR_FNF, ""},
    {"MissingFileAddress", "%f", "", Target::MissingUrl, Programs::Kept, SE_ERR_FNF, ""},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ShellOpen : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
  std::string oldPath_;
};

// The default application of the target's type or scheme starts with the target as exactly
// one argument, blanks, quotes and shell characters included; every failure is a code of 32
// or less.
TEST_P(ShellOpen, DefaultApplication) {
  if (testsupport::RerunIfGLibHoldsOtherFolders()) return;
  const Case& c = GetParam();
  const std::string dir = TestDir();
  const std::string handler = WriteRecorder(dir + "/handler programs/record args");
  Register(Quoted(handler) + " " + c.exec, c.keys);
  const std::string name = "my \"doc\" $(id) 'x';&|*.LVXDOC";
  const std::string file = WriteFile(dir + "/" + name, "text");
  const std::string address = "lvxtest://host/a b/\"q\" 'x' $HOME;`id`&|*?x=1";
  const std::string terminal = dir + "/bin/xterm";
  WriteFile(dir + "/bin/.keep", "");
  if (c.programs == Programs::Terminal) WriteRecorder(terminal, "shift\nexec \"$@\"\n");
  if (c.programs != Programs::Kept) setenv("PATH", (dir + "/bin").c_str(), 1);

  std::string target = file, folder, seen = file;
  switch (c.target) {
    case Target::File: break;
    case Target::FileUrl: target = QUrl::fromLocalFile(QString::fromStdString(file)).toEncoded().toStdString(); break;
    case Target::Relative: target = name, folder = dir; break;
    case Target::Address: target = seen = address; break;
    case Target::UnknownType: target = WriteFile(dir + "/doc.zzunknown", "\x01\x02"); break;
    case Target::UnknownScheme: target = "lvxnone://host/page"; break;
    case Target::Missing: target = dir + "/missing.lvxdoc"; break;
    case Target::MissingUrl: target = "file://" + dir + "/missing.lvxdoc"; break;
  }
  int result = Code(ShellExecuteA(nullptr, nullptr, target.c_str(), nullptr,
                                  folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL));
  if (c.failure) {
    EXPECT_EQ(result, c.failure) << target;
    return;
  }
  EXPECT_GT(result, 32) << target;
  std::string before = *c.before ? c.before + kEnd : "";
  EXPECT_EQ(Recorded(handler), before + seen + kEnd) << target;
  if (c.programs == Programs::Terminal) {
    EXPECT_EQ(Recorded(terminal), "-e" + kEnd + handler + kEnd + seen + kEnd);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellOpen, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The record form opens as the call does; a failure is FALSE with the reason as the last
// error and the call's code in hInstApp.
TEST(ShellExecuteEx, OpensAsTheCallDoesAndLeavesTheReasonOfAFailure) {
  if (testsupport::RerunIfGLibHoldsOtherFolders()) return;
  const std::string dir = TestDir();
  const std::string handler = WriteRecorder(dir + "/record args");
  Register(Quoted(handler) + " %f");
  const std::string file = WriteFile(dir + "/my \"doc\" $(id) 'x';&|*.lvxdoc", "text");
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_TRUE(ShellExecuteEx(&info));
  EXPECT_GT(Code(info.hInstApp), 32);
  EXPECT_EQ(Recorded(handler), file + kEnd);

  struct Failure {
    const char* what;
    std::string file;
    DWORD size;
    ULONG mask;
    LPCSTR verb;
    DWORD error;
    int code;  // in hInstApp; 0: left alone
  };
  const Failure failures[] = {
      {"missing file", dir + "/missing.lvxdoc", sizeof info, SEE_MASK_DEFAULT, nullptr, ERROR_FILE_NOT_FOUND,
       SE_ERR_FNF},
      {"no application for the type", WriteFile(dir + "/doc.zzunknown", "\x01"), sizeof info, SEE_MASK_DEFAULT,
       nullptr, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
      {"no application for the scheme", "lvxnone://host/page", sizeof info, SEE_MASK_DEFAULT, nullptr,
       ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
      {"another verb", file, sizeof info, SEE_MASK_DEFAULT, "print", ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
      {"a record of another size", file, sizeof info - 1, SEE_MASK_DEFAULT, nullptr, ERROR_INVALID_PARAMETER, 0},
      {"a mask this shell does not offer", file, sizeof info, 0x40, nullptr, ERROR_INVALID_PARAMETER, 0},
  };
  for (const Failure& f : failures) {
    SHELLEXECUTEINFO rec{};
    rec.cbSize = f.size;
    rec.fMask = f.mask;
    rec.lpVerb = f.verb;
    rec.lpFile = f.file.c_str();
    rec.nShow = SW_SHOWNORMAL;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ShellExecuteEx(&rec)) << f.what;
    EXPECT_EQ(GetLastError(), f.error) << f.what;
    EXPECT_EQ(Code(rec.hInstApp), f.code) << f.what;
  }
}

// The handler runs on by itself: the call returns while the handler still waits for this
// test, and once the handler has ended this process holds no zombie of it.
TEST(ShellRun, TheCallDoesNotWaitAndLeavesNoZombie) {
  if (testsupport::RerunIfGLibHoldsOtherFolders()) return;
  const std::string dir = TestDir();
  const std::string handler = dir + "/waiting handler";
  WriteFile(handler, "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                     "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\nread line < \"$0.go\"\n");
  chmod(handler.c_str(), 0755);
  ASSERT_EQ(mkfifo((handler + ".go").c_str(), 0600), 0);
  Register(Quoted(handler) + " %f");
  const std::string file = WriteFile(dir + "/doc.lvxdoc", "text");

  ASSERT_GT(Code(ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
  pid_t pid = std::atoi(Recorded(handler).c_str());
  ASSERT_GT(pid, 0);
  EXPECT_NE(ProcessState(pid), 0);  // still waiting
  int go = -1;  // opens once the handler reads
  EXPECT_TRUE(WaitUntil([&] { return (go = open((handler + ".go").c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 10000));
  if (go >= 0) {
    EXPECT_EQ(write(go, "go\n", 3), 3);
    close(go);
  }
  EXPECT_TRUE(WaitUntil([&] {
    int parent = 0;
    char state = ProcessState(pid, &parent);
    return state == 0 || (state == 'Z' && parent != getpid());
  }, 10000));
  EXPECT_FALSE(ZombieChildren());
}

}  // namespace
