/*
 * Runs the folder calls on a real temporary folder and compares the last error that each failure
 * leaves.
 */
#include "folderapi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

#include <QTemporaryDir>

namespace {

TEST(Folders, CreateAndRemoveAnswerWindowsErrors) {
  QTemporaryDir base;
  const std::string dir = base.path().toStdString() + "/f";
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The mode must be exactly the owner's rights, with nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Serves two cases: it keeps the folder from being empty, and it is a name that is not a folder.
  const std::string file = dir + "/x";
  std::ofstream(file) << "x";
  struct Case {
    std::function<BOOL()> call;
    DWORD error;
  };
  const Case cases[] = {
      {[&] { return CreateDirectoryA(dir.c_str(), nullptr); }, DWORD(ERROR_ALREADY_EXISTS)},
      {[&] { return CreateDirectoryA((dir + "/no/such").c_str(), nullptr); }, DWORD(ERROR_PATH_NOT_FOUND)},
      {[&] { return RemoveDirectoryA(dir.c_str()); }, DWORD(ERROR_DIR_NOT_EMPTY)},
      {[&] { return RemoveDirectoryA((dir + "/none").c_str()); }, DWORD(ERROR_FILE_NOT_FOUND)},
      {[&] { return RemoveDirectoryA(file.c_str()); }, DWORD(ERROR_DIRECTORY_NAME)},
  };
  for (const Case& c : cases) {
    // Clears the error, so a code left by the case before cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The file has to go first, since only an empty folder can be removed.
  std::remove(file.c_str());
  EXPECT_TRUE(RemoveDirectoryA(dir.c_str()));
}

}  // namespace
