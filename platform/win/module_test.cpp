/*
 * Compares the program's path with the /proc/self/exe link, whole and cut.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win/module.h"

TEST(Module, ProgramFileName) {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  std::string want = std::filesystem::read_symlink("/proc/self/exe").string();
  ASSERT_EQ(n, want.size());
  EXPECT_EQ(std::string(buf), want);
  EXPECT_EQ(want.substr(want.rfind('/') + 1), "win_tests");
  EXPECT_EQ(win::ModuleFileName(), want);

  // Room for four characters and the zero; the answer 5, equal to nSize, tells of the cut.
  char small[5];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(std::string(small), want.substr(0, 4));
}
