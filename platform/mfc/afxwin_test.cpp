#include "platform/mfc/afxwin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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

}  // namespace
