/*
 * Checks the string, file and file-exception classes against tables of cases, and that the
 * registry's store and CFile give one failure the same Windows code. A loop runs each table and
 * tags a mismatch with its row. State that belongs to the whole process (locale, resource limits,
 * current folder) is changed by guard objects and put back in their destructors, so a guard's
 * scope decides which calls feel it. Thrown file exceptions pass through Catch, which turns them
 * into plain values to compare.
 */
#include "platform/mfc/afx.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/testsupport/testsupport.h"
#include "platform/win/registry.h"

namespace {

using testsupport::TestDir;

constexpr const char* kUtf8 = "C.UTF-8";
// Big5: the trail byte of a character may have the value of a backslash or of a letter.
constexpr const char* kBig5 = "zh_TW.BIG5";

// The ANSI code page for the life of the object.
class CodePage {
 public:
  // Copied into a std::string before the body runs, because the next setlocale call may overwrite
  // the text that the returned pointer refers to.
  explicit CodePage(const char* locale) : old_(std::setlocale(LC_ALL, nullptr)) {
    // A locale that is not installed gives null and leaves the current one in force, so the
    // destructor then merely sets the same locale again.
    ok_ = std::setlocale(LC_ALL, locale) != nullptr;
  }
  ~CodePage() { std::setlocale(LC_ALL, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

// The temporary lives until the end of the expression, so the earlier locale is back when the
// caller gets the answer.
bool HaveBig5() { return CodePage(kBig5).ok(); }

// run takes its string by value, so a call that changes it, such as MakeLower, works on a copy of
// its own. A plain function pointer suffices because the lambdas capture nothing.
struct SearchCase {
  const char* codePage;
  const char* text;
  const char* call;
  int (*run)(CString);
  int expected;
};
// The call is pasted behind "s." and also kept as text for the failure message. Operators after
// the call belong to it: "CompareNoCase(x) != 0" becomes int(s.CompareNoCase(x) != 0), which is 1
// for different strings.
#define CASE(codePage, text, call, expected) {codePage, text, #call, [](CString s) { return int(s.call); }, expected}

TEST(String, SearchGoesCharacterByCharacterInTheCodePage) {
  // Without the locale, setlocale would leave another code page in force and the Big5 rows would
  // fail for that reason alone.
  if (!HaveBig5()) GTEST_SKIP() << "locale zh_TW.BIG5 missing (.ci/install-deps builds it)";
  // Expected positions count bytes, not characters: the four-byte UTF-8 character before "/x" puts
  // the slash at 4. In "\xA4\x41=1&A=2" the byte 0x41 at 1 is a trail byte, so the first real "A="
  // is at 5.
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
    // Must stand before run, whose searches depend on the locale. It ends with each turn, so rows
    // of both code pages can follow one another.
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
  // The whole text is compared, so a lost or shifted byte shows up as well as a wrong letter.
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
  // A negative start moves to 0 without using up the count: Mid(-2, 2) gives "ab", not "". Mid(1,
  // INT_MAX) guards against adding start and count, which would overflow an int. Negative counts
  // give an empty string.
  const Case cases[] = {
      {s.Mid(1), "bc"},         {s.Mid(4), ""},         {s.Mid(-2, 2), "ab"},  {s.Mid(1, INT_MAX), "bc"},
      {s.Mid(1, -1), ""},       {s.Left(-1), ""},       {s.Left(9), "abc"},    {s.Right(2), "bc"},
      {s.Right(9), "abc"},      {s.Right(-1), ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.got, c.expected);
}

// ----- CFile -----

struct Failure {
  int cause = -1;
  LONG osError = 0;
  std::string name;
};

// Runs fn; the file exception it throws, or cause -1.
Failure Catch(const std::function<void()>& fn) {
  // Only a CFileException pointer is caught; an exception of another type passes through to the
  // test.
  Failure f;
  try {
    fn();
  } catch (CFileException* e) {
    // The values are copied out first, since Delete ends the exception object and its name with
    // it.
    f = {e->m_cause, e->m_lOsError, std::string(e->m_strFileName)};
    e->Delete();
  }
  return f;
}

TEST(File, OpenFailuresGiveTheCauseAndTheWindowsCode) {
  const std::string dir = TestDir();
  const std::string file = testsupport::WriteFile(dir + "/file.txt", "x");
  struct Case {
    std::string path;
    UINT flags;
    int cause;
    LONG osError;
  };
  // The rows tell a missing last part (file not found) from a missing or unusable folder before it
  // (bad path). A folder opened as if it were a file is access denied, for reading and for
  // writing.
  const Case cases[] = {
      {dir + "/missing.txt", CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {dir + "/missing.txt", CFile::modeReadWrite, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {dir + "/no folder/file.txt", CFile::modeRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
      {dir + "/no folder/file.txt", CFile::modeCreate | CFile::modeWrite, CFileException::badPath,
       ERROR_PATH_NOT_FOUND},
      {file + "/file.txt", CFile::modeCreate | CFile::modeWrite, CFileException::badPath, ERROR_PATH_NOT_FOUND},
      {dir, CFile::modeRead, CFileException::accessDenied, ERROR_ACCESS_DENIED},
      {dir, CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied, ERROR_ACCESS_DENIED},
      {dir + "/" + std::string(300, 'n'), CFile::modeCreate | CFile::modeWrite, CFileException::badPath,
       206 /* ERROR_FILENAME_EXCED_RANGE */},
  };
  for (const Case& c : cases) {
    CFile f;
    // A fresh object for each row, so that values left by the row before cannot satisfy the
    // checks.
    CFileException error;
    EXPECT_FALSE(f.Open(c.path.c_str(), c.flags, &error)) << c.path;
    EXPECT_EQ(error.m_cause, c.cause) << c.path;
    EXPECT_EQ(error.m_lOsError, c.osError) << c.path;
    EXPECT_STREQ(error.m_strFileName, c.path.c_str());
    // The constructor throws the same.
    Failure thrown = Catch([&] { CFile(c.path.c_str(), c.flags); });
    EXPECT_EQ(thrown.cause, c.cause) << c.path;
    EXPECT_EQ(thrown.osError, c.osError) << c.path;
  }
  // One row used this file as a folder with modeCreate; the failed open must not have emptied it.
  EXPECT_EQ(testsupport::ReadFile(file), "x");
}

// Lowers the largest file size this process may write while it lives; a write that crosses it
// stores what fits and then fails.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process. With the signal ignored, the write returns an error that
  // the code under test can report.
  explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lower = old_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    // The limit goes back before the handler, so the low limit is never in force with the old
    // handler.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

TEST(File, ReadAndWriteFailuresGiveTheCauseAndTheWindowsCode) {
  const std::string path = TestDir() + "/data.bin";
  struct Case {
    const char* what;
    UINT flags;
    std::function<void(CFile&)> act;
    int cause;
    LONG osError;
    const char* left;  // the file's bytes afterwards
  };
  char buf[16];
  const Case cases[] = {
      {"write to a file opened for reading", CFile::modeRead, [](CFile& f) { f.Write("new", 3); },
       CFileException::accessDenied, ERROR_ACCESS_DENIED, "old"},
      {"read from a file opened for writing", CFile::modeWrite, [&](CFile& f) { f.Read(buf, sizeof buf); },
       CFileException::accessDenied, ERROR_ACCESS_DENIED, "old"},
      {"write across the size limit", CFile::modeCreate | CFile::modeWrite,
       [](CFile& f) {
         // Set after the file is open and gone when the action ends. Of the ten bytes four fit, so
         // "0123" stays in the file and the rest fails as a full disk.
         FileSizeLimit limit(4);
         f.Write("0123456789", 10);
       },
       CFileException::diskFull, 112 /* ERROR_DISK_FULL */, "0123"},
      {"read after close", CFile::modeRead,
       [&](CFile& f) {
         f.Close();
         f.Read(buf, sizeof buf);
       },
       CFileException::invalidFile, ERROR_INVALID_HANDLE, "old"},
      {"write after close", CFile::modeWrite,
       [](CFile& f) {
         f.Close();
         f.Write("new", 3);
       },
       CFileException::invalidFile, ERROR_INVALID_HANDLE, "old"},
  };
  for (const Case& c : cases) {
    // Written anew for each row, because the row with modeCreate empties the file and the others
    // expect "old".
    testsupport::WriteFile(path, "old");
    CFile f(path.c_str(), c.flags);
    Failure failure = Catch([&] { c.act(f); });
    // Lets go of the file before its bytes are read back. Rows whose action already closed it come
    // through here too.
    f.Abort();
    EXPECT_EQ(failure.cause, c.cause) << c.what;
    EXPECT_EQ(failure.osError, c.osError) << c.what;
    // Also holds for the rows that closed the file first, so CFile must still know its name after
    // Close.
    EXPECT_EQ(failure.name, path) << c.what;
    EXPECT_EQ(testsupport::ReadFile(path), c.left) << c.what;
  }
}

TEST(File, AFullDiskFailsTheWrite) {
  // On Linux this device can be opened like a file, but each write to it fails for lack of space,
  // so the failure comes from Write and not from the constructor.
  CFile f("/dev/full", CFile::modeCreate | CFile::modeWrite);
  Failure failure = Catch([&] { f.Write("x", 1); });
  EXPECT_EQ(failure.cause, CFileException::diskFull);
  EXPECT_EQ(failure.osError, 112 /* ERROR_DISK_FULL */);
}

// The status of an open file and of a name: size, attributes, times and the full path, also for
// a name relative to the current folder.
TEST(File, StatusGivesSizeAttributesAndTheFullPath) {
  const std::string dir = TestDir();
  const std::string readOnly = testsupport::WriteFile(dir + "/read-only.txt", "12345");
  // No write permission for anyone; the status is to show this as readOnly.
  chmod(readOnly.c_str(), 0444);
  // Remembers the current folder before changing it and returns there at the end of the test, also
  // when an ASSERT leaves early.
  struct InFolder {
    explicit InFolder(const std::string& dir) : old(std::filesystem::current_path()) {
      std::filesystem::current_path(dir);
    }
    ~InFolder() { std::filesystem::current_path(old); }
    std::filesystem::path old;
  } inDir(dir);

  CFileStatus st;
  {
    CFile f("growing.bin", CFile::modeCreate | CFile::modeWrite);
    f.Write("abc", 3);
    ASSERT_TRUE(f.GetStatus(st));
    EXPECT_EQ(st.m_size, 3u);  // what was written so far
    EXPECT_EQ(st.m_attribute, CFile::normal);
    EXPECT_STREQ(st.m_szFullName, (dir + "/growing.bin").c_str());
    EXPECT_STREQ(f.GetFilePath(), (dir + "/growing.bin").c_str());
    // Ten minutes of tolerance: the check is for a time in the right unit and epoch, not for an
    // exact one.
    EXPECT_LT(std::abs(st.m_mtime - std::time(nullptr)), 600);
    f.Close();
    EXPECT_FALSE(f.GetStatus(st));
  }
  {
    // The full name must come out without the "./".
    CFile f("./read-only.txt", CFile::modeRead);
    ASSERT_TRUE(f.GetStatus(st));
    EXPECT_EQ(st.m_size, 5u);
    EXPECT_EQ(st.m_attribute, CFile::readOnly);
    EXPECT_STREQ(st.m_szFullName, readOnly.c_str());
  }
  struct Case {
    std::string name;
    BOOL found;
    BYTE attribute;
    std::string fullName;
  };
  const Case cases[] = {
      {"read-only.txt", TRUE, CFile::readOnly, readOnly},
      {"growing.bin", TRUE, CFile::normal, dir + "/growing.bin"},
      {".", TRUE, CFile::directory, dir},
      {"missing.txt", FALSE, 0, ""},
      {"", FALSE, 0, ""},
  };
  for (const Case& c : cases) {
    // st still holds the result of the row before. After the row "." the missing file must give
    // attribute 0 and an empty name, so a failed GetStatus has to clear them.
    EXPECT_EQ(CFile::GetStatus(c.name.c_str(), st), c.found) << c.name;
    EXPECT_EQ(st.m_attribute, c.attribute) << c.name;
    EXPECT_EQ(std::string(st.m_szFullName), c.fullName) << c.name;
  }
}

// ----- one errno, one Windows code -----

TEST(FileException, TheCauseFollowsTheWindowsCode) {
  struct Row {
    LONG code;
    int cause;
  };
  // Several codes share one cause, so m_cause says less than m_lOsError: three different codes end
  // as badPath.
  const Row rows[] = {
      {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
      {ERROR_PATH_NOT_FOUND, CFileException::badPath},
      {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath},
      {ERROR_CANT_RESOLVE_FILENAME, CFileException::badPath},
      {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
      {ERROR_ACCESS_DENIED, CFileException::accessDenied},
      {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
      {ERROR_INVALID_HANDLE, CFileException::invalidFile},
      {ERROR_DISK_FULL, CFileException::diskFull},
      {ERROR_IO_DEVICE, CFileException::hardIO},
      {ERROR_NOT_ENOUGH_MEMORY, CFileException::genericException},
      {ERROR_GEN_FAILURE, CFileException::genericException},
  };
  for (const Row& r : rows) EXPECT_EQ(CFileException::OsErrorToException(r.code), r.cause) << "code " << r.code;
}


// While it lives no file descriptor can be opened: the limit falls to the lowest free one.
class NoFreeDescriptor {
 public:
  NoFreeDescriptor() {
    getrlimit(RLIMIT_NOFILE, &old_);
    // dup returns the lowest free number, and the limit is one above the highest number allowed.
    // With 0 to 4 open, dup gives 5; a limit of 5 keeps those five usable and refuses the next
    // open. Descriptor 0 must be open for this.
    int lowest = dup(0);
    close(lowest);
    rlimit lower = old_;
    lower.rlim_cur = rlim_t(lowest);
    setrlimit(RLIMIT_NOFILE, &lower);
  }
  ~NoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &old_); }

 private:
  rlimit old_{};
};

// A registry write with the user's hive in the config home given.
LONG RegistryWrite(const std::string& configHome) {
  // Stays changed after the return; the calling test puts the old value back.
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  HKEY k = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  // The failure may come from creating the key or from setting the value; rc carries whichever
  // came first.
  if (rc == ERROR_SUCCESS) {
    DWORD v = 1;
    rc = RegSetValueExA(k, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(k);
  }
  return rc;
}

// The Windows code of a CFile that writes the file given.
LONG FileWrite(const std::string& path) {
  // Without an exception osError is 0, which no row of the calling test expects.
  return Catch([&] {
           CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
           f.Write("a line of text that is longer than the limit", 44);
         }).osError;
}

// The same failure of the file system, met by the registry's store and by a file, gives the
// same Windows code in both.
TEST(ErrorCodes, OneFailureGivesOneCodeInFilesAndTheRegistry) {
  const std::string dir = TestDir();
  const std::string plain = testsupport::WriteFile(dir + "/plain", "x");
  const std::string longName = dir + "/" + std::string(300, 'n');
  // The link's target is its own name, so following it never ends.
  std::filesystem::create_symlink("loop", dir + "/loop");
  // A folder in the place of the hive file, so that opening the hive meets a folder.
  std::filesystem::create_directories(dir + "/folders/registry/HKEY_CURRENT_USER.hive");
  std::filesystem::create_directories(dir + "/limited");
  struct Case {
    const char* what;
    std::string configHome;  // the registry's
    std::string file;        // the file's
    // shared_ptr<void> can hold a guard of either type and still runs the right destructor; a null
    // one means no condition.
    std::function<std::shared_ptr<void>()> during;  // the condition, held while both write
    LONG code;
  };
  auto none = [] { return std::shared_ptr<void>(); };
  const Case cases[] = {
      {"a file on the way (ENOTDIR)", plain, plain + "/file.txt", none, ERROR_PATH_NOT_FOUND},
      {"a name too long (ENAMETOOLONG)", longName, longName + "/file.txt", none, ERROR_FILENAME_EXCED_RANGE},
      {"a link that loops (ELOOP)", dir + "/loop", dir + "/loop/file.txt", none, ERROR_CANT_RESOLVE_FILENAME},
      {"a folder where the file should be (EISDIR)", dir + "/folders",
       dir + "/folders/registry/HKEY_CURRENT_USER.hive", none, ERROR_ACCESS_DENIED},
      {"the file size limit (EFBIG)", dir + "/limited", dir + "/limited/file.txt",
       [] { return std::make_shared<FileSizeLimit>(16); },
       ERROR_DISK_FULL},
      {"no free file descriptor (EMFILE)", dir + "/limited", dir + "/limited/other.txt",
       [] { return std::make_shared<NoFreeDescriptor>(); },
       ERROR_TOO_MANY_OPEN_FILES},
  };
  // The variable must be set before this test, as a std::string cannot be made from null. It is
  // copied because setenv may replace the text.
  const std::string configHome = std::getenv("XDG_CONFIG_HOME");
  for (const Case& c : cases) {
    LONG registry = 0, file = 0;
    {
      // Ends with this block, before the checks, so that reporting a mismatch is not itself hit by
      // the file limits.
      auto condition = c.during();
      registry = RegistryWrite(c.configHome);
      file = FileWrite(c.file);
    }
    EXPECT_EQ(registry, c.code) << c.what;
    EXPECT_EQ(file, c.code) << c.what;
  }
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
}

}  // namespace
