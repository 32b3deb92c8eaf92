/*
 * Runs the registry calls against real hive files and checks their answers and, in several tests,
 * the exact text on disk. Small helpers open a key by its path, set or read one value and close
 * the key again. The registry loads the hive from its file on each such call, so what a test reads
 * back has been through writing and parsing. Two tests start a child program to check that
 * processes can share a hive. XDG_CONFIG_HOME must be set, as the hives lie below it.
 */
#include "platform/win/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kChild = std::string(BUILD_DIR) + "/platform/win/registry_child";

// XDG_CONFIG_HOME must be set before this is called, because std::string cannot be made from the
// null that getenv would answer.
std::string HiveFile() {
  return std::string(std::getenv("XDG_CONFIG_HOME")) + "/registry/HKEY_LOCAL_MACHINE.hive";
}

// Answers null when the call fails. Otherwise the handle is the caller's to close with
// RegCloseKey.
HKEY Create(HKEY root, const char* path, LONG* rc = nullptr, DWORD* disposition = nullptr) {
  HKEY k = nullptr;
  LONG r = RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &k, disposition);
  if (rc) *rc = r;
  return k;
}

LONG Set(HKEY k, const std::string& name, DWORD type, const std::string& data) {
  return RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                        DWORD(data.size()));
}

LONG SetSz(HKEY root, const char* path, const std::string& name, const std::string& value) {
  LONG rc;
  HKEY k = Create(root, path, &rc);
  if (rc != ERROR_SUCCESS) return rc;
  // c_str() has a zero right after the text, so taking one byte more stores it too: "user" becomes
  // five bytes.
  rc = Set(k, name, REG_SZ, std::string(value.c_str(), value.size() + 1));
  RegCloseKey(k);
  return rc;
}

// Type and data of a value, or rc.
struct Read {
  LONG rc = ERROR_SUCCESS;
  DWORD type = REG_NONE;
  std::string data;
};

// Asks for the size first and then reads into a buffer of just that size. rc comes from the first
// call that fails, so a missing key and a missing value look the same.
Read Query(HKEY root, const char* path, const std::string& name) {
  Read r;
  HKEY k = nullptr;
  if ((r.rc = RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &k)) != ERROR_SUCCESS) return r;
  DWORD size = 0;
  r.rc = RegQueryValueExA(k, name.c_str(), nullptr, &r.type, nullptr, &size);
  if (r.rc == ERROR_SUCCESS) {
    r.data.resize(size);
    r.rc = RegQueryValueExA(k, name.c_str(), nullptr, &r.type,
                            reinterpret_cast<BYTE*>(r.data.data()), &size);
  }
  RegCloseKey(k);
  return r;
}

TEST(Registry, CreatesTheWholePathAndReadsBackAStringWithItsZero) {
  DWORD disposition = 0;
  LONG rc;
  HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Maker\\Product\\Books\\one", &rc, &disposition);
  ASSERT_EQ(rc, ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(Set(k, "Title", REG_SZ, std::string("My Book", 8)), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExA(k, "Title", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 8u);  // the terminating zero counts
  // Four bytes cannot hold the eight stored, so the call must report the full size instead of
  // cutting the text short.
  char small[4];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(k, "Title", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // The first close took the handle out of the set of open ones, so the second is refused and
  // nothing is freed twice.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);

  // Every key on the way exists now, and opening one again is no creation.
  for (const char* path : {"Software", "Software\\Maker\\Product", "software\\MAKER\\product\\books\\ONE"}) {
    HKEY o = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &o), ERROR_SUCCESS) << path;
    RegCloseKey(o);
  }
  Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\maker", &rc, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  Read r = Query(HKEY_LOCAL_MACHINE, "SOFTWARE\\maker\\PRODUCT\\books\\One", "tItLe");
  EXPECT_EQ(r.rc, ERROR_SUCCESS);
  EXPECT_EQ(r.data, std::string("My Book", 8));
  // The names keep the case they were created with.
  std::string hive = testsupport::ReadFile(HiveFile());
  EXPECT_NE(hive.find("[Software\\Maker\\Product\\Books\\one]"), std::string::npos) << hive;
  EXPECT_NE(hive.find("\"Title\"=sz:\"My Book\""), std::string::npos) << hive;
}

// The roots lie in separate files, so a path written below one must be missing below the other. A
// missing key, value or subkey gives one code, an unknown handle another.
TEST(Registry, MissingKeysAndValuesAndRootsApart) {
  ASSERT_EQ(SetSz(HKEY_CURRENT_USER, "Software\\A", "v", "user"), ERROR_SUCCESS);
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software\\A", "v").rc, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\A", "other").rc, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\A\\B", "v").rc, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\A", "v").data, std::string("user", 5));
  // No call gave out this handle. It must be refused by its value alone, since reading memory at
  // that address would crash.
  HKEY bogus = reinterpret_cast<HKEY>(std::uintptr_t(0x1234));
  HKEY out = nullptr;
  EXPECT_EQ(RegOpenKeyExA(bogus, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
}

TEST(Registry, TypesAndAnyBytesSurviveTheFile) {
  struct Case {
    const char* what;
    std::string name;
    DWORD type;
    std::string data;
  };
  // The cases reach each form a value has in the file: sz, expand_sz, dword and hex. "abc" without
  // its zero and the two-byte dword fall back to hex. Quotes, backslashes and line breaks in names
  // and data must not end a quoted text or a line early.
  const Case cases[] = {
      {"dword", "Count", REG_DWORD, std::string("\x2a\0\0\x80", 4)},
      {"expandable", "Home", REG_EXPAND_SZ, std::string("%HOME%\\books\0", 13)},
      {"no zero at the end", "Bare", REG_SZ, "abc"},
      {"inner zero", "Inner", REG_SZ, std::string("a\0b\0", 4)},
      {"binary", "Blob", REG_BINARY, std::string("\0\xff\n\r", 4)},
      {"empty binary", "Nothing", REG_BINARY, ""},
      {"dword of odd size", "Odd", REG_DWORD, "ab"},
      {"odd bytes in the name", "a\"b\\c]\n\r%25=\x01\x7f\xc3\xa9", REG_SZ, std::string("\"\\\n\t\0", 5)},
      {"the default value", "", REG_SZ, std::string("default\0", 8)},
      {"high bytes", "\xff\xfe", REG_SZ, std::string("\xe9\x80\0", 3)},
  };
  HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Types");
  // Each Set loads and rewrites the whole hive, so the early values must also survive the writes
  // of the later ones.
  for (const Case& c : cases) ASSERT_EQ(Set(k, c.name, c.type, c.data), ERROR_SUCCESS) << c.what;
  RegCloseKey(k);
  for (const Case& c : cases) {
    Read r = Query(HKEY_LOCAL_MACHINE, "Software\\Types", c.name);
    EXPECT_EQ(r.rc, ERROR_SUCCESS) << c.what;
    EXPECT_EQ(r.type, c.type) << c.what;
    EXPECT_EQ(r.data, c.data) << c.what;
  }
  // Overwriting changes type and data in place.
  k = Create(HKEY_LOCAL_MACHINE, "Software\\Types");
  // "COUNT" must find the "Count" stored above, whose type and length both change.
  ASSERT_EQ(Set(k, "COUNT", REG_SZ, std::string("x", 2)), ERROR_SUCCESS);
  RegCloseKey(k);
  Read r = Query(HKEY_LOCAL_MACHINE, "Software\\Types", "count");
  EXPECT_EQ(r.type, REG_SZ);
  EXPECT_EQ(r.data, std::string("x", 2));
}

TEST(Registry, KeyPathsAreDataNotFilePaths) {
  // Names that mean something to a file system or to the hive's own syntax. The fourth path has
  // four names and is written as the header []\[x]\%2541\%0a], from which "%41" must come back as
  // itself and not as "A".
  const char* paths[] = {
      "..\\..\\..\\escape", "/etc/passwd", "a/b\\..\\c", "]\\[x]\\%41\\\n", "\xc3\xa9t\xc3\xa9\\\x01",
      "Key\\with \"quotes\"\\and;semicolon",
  };
  for (const char* p : paths) ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, p, "v", p), ERROR_SUCCESS) << p;
  for (const char* p : paths) {
    Read r = Query(HKEY_LOCAL_MACHINE, p, "v");
    EXPECT_EQ(r.rc, ERROR_SUCCESS) << p;
    EXPECT_EQ(r.data, std::string(p) + '\0') << p;
  }
  // If ".." were dropped from the third path, this key would exist.
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "a/b\\c", "v").rc, ERROR_FILE_NOT_FOUND);
  // Nothing but the hive and its lock beside the config folder's own.
  std::set<std::string> files;
  // The exact set also shows that no temporary file is left over and that the lock file stays.
  for (const auto& e : fs::recursive_directory_iterator(testsupport::TestDir()))
    if (!e.is_directory()) files.insert(fs::relative(e.path(), testsupport::TestDir()).string());
  EXPECT_EQ(files, (std::set<std::string>{"config/registry/HKEY_LOCAL_MACHINE.hive",
                                          "config/registry/HKEY_LOCAL_MACHINE.hive.lock"}));
}

TEST(Registry, ConfigHomeIsReadOnEveryCall) {
  // Copied into a string, because setenv may change the text that getenv points to.
  const std::string first = std::getenv("XDG_CONFIG_HOME");
  ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "K", "v", "first"), ERROR_SUCCESS);
  setenv("XDG_CONFIG_HOME", (testsupport::TestDir() + "/other").c_str(), 1);
  // There is no hive in the new place yet, which reads as an empty one.
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "K", "v").rc, ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "K", "v", "other"), ERROR_SUCCESS);
  EXPECT_TRUE(fs::exists(testsupport::TestDir() + "/other/registry/HKEY_LOCAL_MACHINE.hive"));
  setenv("XDG_CONFIG_HOME", first.c_str(), 1);
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "K", "v").data, std::string("first", 6));
}

TEST(Registry, AHiveThatCannotBeWrittenFailsWritesAndStillReads) {
  ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "Software\\Kept", "v", "kept"), ERROR_SUCCESS);
  // Compared at the end to show that the failed writes left the file as it was, byte for byte.
  const std::string hive = testsupport::ReadFile(HiveFile());

  // Root ignores file modes, so block the lock file's place with a folder.
  fs::remove(HiveFile() + ".lock");
  // A folder cannot be opened for writing, so Change gives up before it loads the hive.
  fs::create_directory(HiveFile() + ".lock");
  EXPECT_NE(SetSz(HKEY_LOCAL_MACHINE, "Software\\Kept", "v", "changed"), ERROR_SUCCESS);
  EXPECT_NE(SetSz(HKEY_LOCAL_MACHINE, "Software\\New", "v", "x"), ERROR_SUCCESS);
  HKEY k = nullptr;
  EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // The result is cleared before the steps that can fail, so a failed call leaves null here.
  EXPECT_EQ(k, nullptr);
  // Reading takes no lock, so the blocked lock file does not stop it.
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software\\Kept", "v").data, std::string("kept", 5));
  EXPECT_EQ(testsupport::ReadFile(HiveFile()), hive);

  // A config home that cannot hold a folder: a file on the way, as for any file.
  const std::string file = testsupport::WriteFile(testsupport::TestDir() + "/plain", "x");
  // The config home is now a plain file, so no folder can be made below it. Reading cannot open a
  // hive there either and answers as if it were empty.
  setenv("XDG_CONFIG_HOME", file.c_str(), 1);
  EXPECT_EQ(SetSz(HKEY_LOCAL_MACHINE, "Software\\Kept", "v", "x"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software\\Kept", "v").rc, ERROR_FILE_NOT_FOUND);
}

TEST(Registry, ADamagedHiveReadsEmptyAndIsKeptAside) {
  const std::string damaged = "; registry hive, format 1\n[Software]\n\"v\"=sz:\"unterminated\n";
  const char* broken[] = {
      "",                                        // not even a header
      "random bytes\n",                          // no header
      damaged.c_str(),                           // a broken value
      "; registry hive, format 1\n\"v\"=sz:\"x\"\n",  // a value outside any key
      "; registry hive, format 1\n[A]\n\"v\"=dword:12\n",
      "; registry hive, format 1\n[A]\n\"v\"=sz:\"x\"",  // cut short
  };
  for (const char* text : broken) {
    // Clears what the previous round set aside, so the list below holds this round's files alone.
    fs::remove_all(std::string(std::getenv("XDG_CONFIG_HOME")) + "/registry");
    testsupport::WriteFile(HiveFile(), text);
    // One fault voids the whole hive: the third text has a well-formed [Software] before its
    // broken value, yet no part of it may show.
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software", "v").rc, ERROR_FILE_NOT_FOUND) << text;
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "A", "v").rc, ERROR_FILE_NOT_FOUND) << text;
    ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "Software", "new", "n"), ERROR_SUCCESS) << text;
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software", "new").data, std::string("n", 2)) << text;
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(fs::path(HiveFile()).parent_path()))
      if (e.path().filename().string().find(".damaged-") != std::string::npos)
        aside.push_back(testsupport::ReadFile(e.path().string()));
    // Exactly one copy with the original bytes. The empty file counts as damaged, not as missing,
    // and is kept too.
    EXPECT_EQ(aside, std::vector<std::string>{text});
  }
}

// Spelled out here with its line break, apart from the constant in registry.cpp, so a change of
// the format there makes these tests fail.
const std::string kHeader = "; registry hive, format 1\n";

// A name read from the hive is the name written back: "%5C" is a byte of the name, never a
// separator, and the rest of the hive stays readable.
TEST(Registry, EscapedBytesOfKeyNamesSurviveAWriteOfAnotherValue) {
  // Builds the file in the form Serialize gives it, so results can be compared as whole texts.
  // backslash is the escape put into two key names, and other is the value the test changes.
  auto hive = [](const std::string& backslash, const std::string& other) {
    return kHeader + "\n[Software]\n" +
           "\n[Software\\A" + backslash + "B]\n\"v\"=sz:\"inside\"\n" +
           "\n[Software\\" + backslash + "]\n\"v\"=sz:\"alone\"\n" +
           "\n[Software\\100%25]\n\"v\"=sz:\"percent\"\n" +
           "\n[Software\\Other]\n\"w\"=sz:\"" + other + "\"\n";
  };
  testsupport::WriteFile(HiveFile(), hive("%5C", "old"));
  ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "Software\\Other", "w", "new"), ERROR_SUCCESS);
  // The escape is read with a capital C and written with a small one; apart from the new value
  // nothing else may differ.
  EXPECT_EQ(testsupport::ReadFile(HiveFile()), hive("%5c", "new"));
  ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "Software\\Other", "w", "newer"), ERROR_SUCCESS);
  EXPECT_EQ(testsupport::ReadFile(HiveFile()), hive("%5c", "newer"));
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software\\100%", "v").data, std::string("percent", 8));
  // This path splits into A and then B, while the hive holds a single key with the backslash
  // inside its name.
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software\\A\\B", "v").rc, ERROR_FILE_NOT_FOUND);
  // A hive set aside would mean that the escapes had been taken for damage.
  for (const auto& e : fs::directory_iterator(fs::path(HiveFile()).parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
}

// 20,000 sibling keys and 20,000 values of one key: found by any letter case, and a write
// keeps every one of them.
TEST(Registry, AHiveOfManySiblingsReadsAndWritesWhole) {
  constexpr int Count = 20000;
  // Follows the order in which keys are written, values before subkeys. lastValue is the data of
  // Value19999, and added is put at the end of the file.
  auto hive = [&](const std::string& lastValue, const std::string& added) {
    std::string text = kHeader + "\n[Software]\n\n[Software\\Values]\n";
    for (int i = 0; i < Count; ++i)
      text += "\"Value" + std::to_string(i) + "\"=sz:\"" +
              (i == Count - 1 ? lastValue : std::to_string(i)) + "\"\n";
    text += "\n[Software\\Many]\n";
    for (int i = 0; i < Count; ++i)
      text += "\n[Software\\Many\\Key" + std::to_string(i) + "]\n\"v\"=sz:\"" + std::to_string(i) +
              "\"\n";
    return text + added;
  };
  testsupport::WriteFile(HiveFile(), hive(std::to_string(Count - 1), ""));
  for (int i : {0, Count / 2, Count - 1}) {
    const std::string n = std::to_string(i), value = n + '\0';
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, ("SOFTWARE\\many\\KEY" + n).c_str(), "V").data, value) << i;
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "software\\VALUES", "vALUE" + n).data, value) << i;
  }
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software\\Many\\Key20000", "v").rc, ERROR_FILE_NOT_FOUND);

  DWORD disposition = 0;
  HKEY k = Create(HKEY_LOCAL_MACHINE, "software\\many\\key10000", nullptr, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);
  // The value is changed in place, so the file keeps the spelling "Value19999" and its position.
  ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "Software\\Values", "VALUE19999", "last"), ERROR_SUCCESS);
  // The new key goes behind its siblings, and Many is the last key of the file, so its section
  // must come at the very end.
  ASSERT_EQ(SetSz(HKEY_LOCAL_MACHINE, "Software\\Many\\Key20000", "v", "added"), ERROR_SUCCESS);
  const std::string expected =
      hive("last", "\n[Software\\Many\\Key20000]\n\"v\"=sz:\"added\"\n");
  // EXPECT_EQ would print both of these very long texts on a failure.
  EXPECT_TRUE(testsupport::ReadFile(HiveFile()) == expected);
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  // The children run at the same time and spell the key differently, so they must meet in one key.
  // wait hands back each child's exit status, and "0 0" means that neither failed a write.
  const std::string cmd = kChild + " fill HKLM 'Software\\Shared' a 200 & A=$!; " + kChild +
                          " fill HKLM 'software\\SHARED' b 200 & B=$!; " +
                          "wait $A; RA=$?; wait $B; echo $RA $?";
  EXPECT_EQ(testsupport::Run(cmd), "0 0\n");
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < 200; ++i) {
      // A write loads, changes and replaces the whole file. Without one lock around all three
      // steps, a child could put back a hive that lacks the other's newest value.
      Read r = Query(HKEY_LOCAL_MACHINE, "Software\\Shared", prefix + std::to_string(i));
      ASSERT_EQ(r.rc, ERROR_SUCCESS) << prefix << i;
      EXPECT_EQ(r.data, "v" + std::to_string(i) + '\0');
    }
}

TEST(Registry, AValueWrittenByOneProcessReadsInAnother) {
  // Starts at -1, so a status that was never filled in cannot pass for success.
  int status = -1;
  testsupport::Run(kChild + " set HKCU 'Software\\X' Name 'from child'", "", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\X", "name").data, std::string("from child", 11));
  ASSERT_EQ(SetSz(HKEY_CURRENT_USER, "Software\\X", "Back", "from parent"), ERROR_SUCCESS);
  // The child prints the text up to its zero and adds no line break, so the output must match
  // exactly.
  EXPECT_EQ(testsupport::Run(kChild + " get HKCU 'SOFTWARE\\x' back"), "from parent");
}

}  // namespace
