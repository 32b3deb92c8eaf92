#include "platform/mfc/afxwin.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/testsupport/testsupport.h"
#include "platform/win/registry.h"

namespace {

DWORD ReadDword(const char* path, const char* name) {
  HKEY key = nullptr;
  DWORD value = 0xDEAD, type = 0, size = sizeof value;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xDEAD;
  RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return type == REG_DWORD ? value : 0xDEAD;
}

TEST(WinAppProfile, LivesUnderTheRegistryKeyAndTheNameAtThatTime) {
  CWinApp app("First Title");
  EXPECT_EQ(app.GetProfileInt("LU", "Terms", 7), 7u);  // no registry key yet
  // A program renames itself before it sets the key; the profile takes the new name.
  std::free(const_cast<char*>(app.m_pszAppName));
  app.m_pszAppName = strdup("Ebook");
  app.SetRegistryKey("Gallowmere");
  EXPECT_STREQ(app.m_pszProfileName, "Ebook");
  EXPECT_EQ(app.GetProfileInt("LU", "Terms", 0), 0u);
  EXPECT_TRUE(app.WriteProfileInt("LU", "Terms", 1));
  EXPECT_EQ(app.GetProfileInt("LU", "Terms", 0), 1u);
  EXPECT_EQ(ReadDword("Software\\Gallowmere\\Ebook\\LU", "Terms"), 1u);
  EXPECT_EQ(app.GetProfileInt("LU", "Other", 5), 5u);
}

TEST(File, RemoveThrowsTheFileExceptionOfTheCause) {
  std::string dir = testsupport::TestDir();
  std::string file = testsupport::WriteFile(dir + "/gone.txt", "x");
  EXPECT_NO_THROW(CFile::Remove(file.c_str()));
  struct Case {
    std::string path;
    int cause;
  };
  for (const Case& c : {Case{file, CFileException::fileNotFound}, Case{dir, CFileException::accessDenied}}) {
    int cause = -1;
    try {
      CFile::Remove(c.path.c_str());
    } catch (CFileException* e) {
      cause = e->m_cause;
      EXPECT_STREQ(e->m_strFileName, c.path.c_str());
      e->Delete();
    }
    EXPECT_EQ(cause, c.cause) << c.path;
  }
}

// The mode bits decide, not who runs the program: root is refused as any user is, and a file
// refused for writing is not cut.
TEST(File, OpenRefusesWhatTheFileModeForbidsItsOwner) {
  struct Case {
    const char* what;
    mode_t mode;
    UINT flags;
    bool opens;
  };
  const Case cases[] = {
      {"read-only, for writing", 0444, CFile::modeWrite, false},
      {"read-only, created anew", 0444, CFile::modeCreate | CFile::modeWrite, false},
      {"read-only, for reading and writing", 0444, CFile::modeReadWrite, false},
      {"read-only, for reading", 0444, CFile::modeRead, true},
      {"unreadable, for reading", 0200, CFile::modeRead | CFile::shareDenyNone, false},
      {"unreadable, for reading and writing", 0200, CFile::modeReadWrite, false},
      {"unreadable, for writing", 0200, CFile::modeWrite, true},
  };
  for (const Case& c : cases) {
    const std::string path = testsupport::WriteFile(testsupport::TestDir() + "/file", "old");
    chmod(path.c_str(), c.mode);
    CFile file;
    CFileException error;
    EXPECT_EQ(file.Open(path.c_str(), c.flags, &error), c.opens ? TRUE : FALSE) << c.what;
    file.Abort();
    if (!c.opens) {
      EXPECT_EQ(error.m_cause, CFileException::accessDenied) << c.what;
      EXPECT_EQ(error.m_lOsError, ERROR_ACCESS_DENIED) << c.what;
      EXPECT_STREQ(error.m_strFileName, path.c_str()) << c.what;
    }
    chmod(path.c_str(), 0600);
    EXPECT_EQ(testsupport::ReadFile(path), "old") << c.what;
  }
}

// The executable suffix is empty: a dot in the program's name is no extension.
TEST(WinApp, TheExecutableNameIsTheWholeFileName) {
  const std::string folder = testsupport::TestDir() + "/Books 1.0";
  const std::string program = folder + "/The.Lighthouse.Keeper";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::string(BUILD_DIR) + "/platform/mfc/winapp_child", program);
  int status = -1;
  EXPECT_EQ(testsupport::Run("'" + program + "'", "", &status),
            "The.Lighthouse.Keeper\n" + program + ".HLP\nfound\n");
  EXPECT_EQ(status, 0);
}

}  // namespace
