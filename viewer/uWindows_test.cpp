/*
 * Exercises the registry text functions against a registry kept in hive files under
 * XDG_CONFIG_HOME. Values are written through the functions or, where a odd type or length is
 * needed, through the raw API, and then read back. The last test blocks the storage itself, first
 * the lock file and then the whole folder, to see failures come back as false or "".
 */
#include "viewer/uWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testsupport/testsupport.h"

namespace fs = std::filesystem;

namespace {

const char kKey[] = "Software\\Maker\\Product\\{GUID}\\EBOOKS\\book1";

TEST(RemoveBackslash, RemovesOneFinalBackslash) {
  const char* cases[][2] = {
      {"", ""}, {"a\\", "a"}, {"a\\\\", "a\\"}, {"a", "a"}, {"\\", ""}, {"a/", "a/"},
  };
  for (auto& c : cases) EXPECT_EQ(RemoveBackslash(c[0]), c[1]) << c[0];
}

TEST(RegistryStrings, WriteCreatesTheKeysAndReadsBackWithOrWithoutBackslash) {
  ASSERT_TRUE(RegWriteString(kKey, "LastPage", "chapter1/page2.htm", HKEY_LOCAL_MACHINE));
  // Three spellings of one key: plain, with a final backslash, which the read removes, and with a
  // leading one, which it passes on to the open call.
  for (std::string path : {std::string(kKey), std::string(kKey) + "\\", "\\" + std::string(kKey)})
    EXPECT_EQ(RegReadString(path, "LastPage", HKEY_LOCAL_MACHINE), "chapter1/page2.htm") << path;
  // Written with its terminating zero, as a plain string.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "LastPage", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // sizeof counts the literal's zero too: 18 characters plus 1 make 19 bytes, the same as
  // Value.size() + 1 in the write.
  EXPECT_EQ(size, sizeof "chapter1/page2.htm");
  RegCloseKey(key);
  // A leading backslash still starts at the root; another root is apart.
  EXPECT_TRUE(RegWriteString("\\Software\\Other", "Title", "T", HKEY_LOCAL_MACHINE));
  EXPECT_EQ(RegReadString("Software\\Other", "Title", HKEY_LOCAL_MACHINE), "T");
  EXPECT_EQ(RegReadString("Software\\Other", "Title", HKEY_CURRENT_USER), "");
  // A second write replaces the first; an empty text reads as nothing stored.
  EXPECT_TRUE(RegWriteString(kKey, "LastPage", "", HKEY_LOCAL_MACHINE));
  EXPECT_EQ(RegReadString(kKey, "LastPage", HKEY_LOCAL_MACHINE), "");
}

// The raw API is used here because RegWriteString can only produce zero-terminated REG_SZ values.
TEST(RegistryStrings, ReadGivesTheEmptyTextForWhatIsNotAString) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 42;
  const char expand[] = "%HOME%\\books";
  const char bare[] = {'a', 'b'};
  ASSERT_EQ(RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Expand", 0, REG_EXPAND_SZ,
                           reinterpret_cast<const BYTE*>(expand), sizeof expand),
            ERROR_SUCCESS);
  // With no bytes stored, the size query reports 0 and the read skips its second query.
  ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  // Two bytes with no terminating zero: the read must stop at the stored size and give "ab"
  // without running past its buffer.
  ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(bare), 2),
            ERROR_SUCCESS);
  // The 6 bytes are a, b, zero, c, d and the literal's own zero; the read cuts at the first zero,
  // leaving "ab".
  ASSERT_EQ(RegSetValueExA(key, "Inner", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab\0cd"), 6),
            ERROR_SUCCESS);
  RegCloseKey(key);
  struct Case {
    const char* key;
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"Software\\Missing", "Title", ""},
      {kKey, "Missing", ""},
      {kKey, "Number", ""},
      {kKey, "Expand", "%HOME%\\books"},
      {kKey, "Empty", ""},
      {kKey, "Bare", "ab"},
      {kKey, "Inner", "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(RegReadString(c.key, c.value, HKEY_LOCAL_MACHINE), c.text) << c.value;
}

TEST(RegistryStrings, AHiveThatCannotBeWrittenGivesFalseAndStillReads) {
  ASSERT_TRUE(RegWriteString(kKey, "Title", "Kept", HKEY_LOCAL_MACHINE));
  // XDG_CONFIG_HOME must already be set, since building a std::string from a null pointer is
  // undefined.
  const std::string hive =
      std::string(std::getenv("XDG_CONFIG_HOME")) + "/registry/HKEY_LOCAL_MACHINE.hive";
  // File modes do not stop root; a folder where the lock file belongs does.
  fs::remove(hive + ".lock");
  // The remove before this clears a lock file left by the first write; a directory cannot be
  // created over an existing file.
  fs::create_directory(hive + ".lock");
  EXPECT_FALSE(RegWriteString(kKey, "Title", "Changed", HKEY_LOCAL_MACHINE));
  EXPECT_FALSE(RegWriteString("Software\\New", "Title", "x", HKEY_LOCAL_MACHINE));
  // The failed write must leave the old value whole, and reading must still work while the lock is
  // blocked.
  EXPECT_EQ(RegReadString(kKey, "Title", HKEY_LOCAL_MACHINE), "Kept");
  EXPECT_EQ(RegReadString("Software\\New", "Title", HKEY_LOCAL_MACHINE), "");

  const std::string file = testsupport::WriteFile(testsupport::TestDir() + "/plain", "x");
  // The configuration folder is now a plain file, so nothing can exist or be created beneath it.
  // The "Kept" value read a moment ago is out of reach, and the same read gives "".
  setenv("XDG_CONFIG_HOME", file.c_str(), 1);
  EXPECT_FALSE(RegWriteString(kKey, "Title", "x", HKEY_LOCAL_MACHINE));
  EXPECT_EQ(RegReadString(kKey, "Title", HKEY_LOCAL_MACHINE), "");
}

}  // namespace
