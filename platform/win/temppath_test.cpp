/*
 * Points TMPDIR at folders made under testsupport::TestDir() and checks what GetTempPathA answers
 * and what it leaves on disk. TempPath makes the call, OwnPlace works out the path it should give,
 * and ExpectPrivate looks at the folder itself. TMPDIR belongs to the whole process and no test
 * puts it back, so each test sets it before its first call.
 */
#include "platform/win/temppath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/testsupport/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Answers an empty string when the call gives 0; the zeroed buffer lets the length check hold then
// too. The extra byte leaves room for the closing zero after a path of MAX_PATH characters.
std::string TempPath() {
  char buf[MAX_PATH + 1] = {};
  DWORD n = GetTempPathA(sizeof buf, buf);
  EXPECT_EQ(n, std::string(buf).size());
  return n ? std::string(buf) : std::string();
}

// The expected folder without its trailing "/". The user id in the name keeps users who share a
// base such as /tmp apart.
std::string OwnPlace(const std::string& base) {
  return base + "/usertemp-" + std::to_string(geteuid());
}

// A real folder of ours with owner-only access, not a link.
void ExpectPrivate(const std::string& path) {
  struct stat st;
  // lstat looks at the entry itself; stat would follow a link and report the folder behind it.
  ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << path;
  EXPECT_EQ(st.st_uid, geteuid()) << path;
  // The mask takes in the set-id and sticky bits as well, so these must be clear too.
  EXPECT_EQ(st.st_mode & 07777, 0700u) << path;
}

TEST(TempPath, APrivateFolderInsideTheBaseWithASlash) {
  const std::string base = testsupport::TestDir() + "/Mixed Case";
  fs::create_directory(base);
  setenv("TMPDIR", (base + "//").c_str(), 1);
  const std::string path = TempPath();
  EXPECT_EQ(path, OwnPlace(base) + "/");  // letter case kept, one "/"
  ExpectPrivate(OwnPlace(base));
  // The folder exists by now, so this call takes the path of reuse rather than creation.
  EXPECT_EQ(TempPath(), path);

  char small[8] = "keep";
  EXPECT_EQ(GetTempPathA(sizeof small, small), path.size() + 1);
  EXPECT_STREQ(small, "keep");
  // One short of the need: the characters would fit, but not the closing zero. The real array has
  // 8 bytes, so nothing may be written here.
  EXPECT_EQ(GetTempPathA(DWORD(path.size()), small), path.size() + 1);
  char exact[MAX_PATH];
  EXPECT_EQ(GetTempPathA(DWORD(path.size() + 1), exact), path.size());
  EXPECT_EQ(std::string(exact), path);
}

TEST(TempPath, SomethingPlantedAtItsPlaceIsNotUsed) {
  struct Case {
    const char* what;
    void (*plant)(const std::string& place, const std::string& elsewhere);
  };
  const Case cases[] = {
      {"a link to a folder of ours",
       [](const std::string& place, const std::string& elsewhere) {
         fs::create_directory(elsewhere);
         // An explicit chmod, since the umask can alter the mode a new folder gets. Owner and mode
         // are thus acceptable, and only the link speaks against this place.
         chmod(elsewhere.c_str(), 0700);
         fs::create_directory_symlink(elsewhere, place);
       }},
      {"a dangling link",
       [](const std::string& place, const std::string& elsewhere) {
         fs::create_directory_symlink(elsewhere, place);
       }},
      {"another user's folder",
       [](const std::string& place, const std::string&) {
         fs::create_directory(place);
         chmod(place.c_str(), 0700);
         // Giving a folder away normally needs root. Without it the folder is removed again, and
         // the loop sees that nothing was planted and skips the case.
         if (chown(place.c_str(), geteuid() + 4242, getegid()) != 0) fs::remove(place);
       }},
      {"a folder of ours that others may write into",
       [](const std::string& place, const std::string&) {
         fs::create_directory(place);
         chmod(place.c_str(), 0777);
       }},
      {"a plain file",
       [](const std::string& place, const std::string&) { testsupport::WriteFile(place, "x"); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh base for each case, so nothing planted earlier can affect the next one.
    const std::string base = testsupport::TestDir() + "/base" + std::to_string(n++);
    fs::create_directory(base);
    setenv("TMPDIR", base.c_str(), 1);
    const std::string place = OwnPlace(base), elsewhere = base + "/elsewhere";
    c.plant(place, elsewhere);
    // symlink_status does not follow links, so the dangling link counts as planted; a plain
    // exists(place) would skip that case.
    if (!fs::exists(fs::symlink_status(place))) {
      std::printf("skipped, could not be planted without root: %s\n", c.what);
      continue;
    }
    const std::string path = TempPath();
    ASSERT_FALSE(path.empty()) << c.what;
    EXPECT_NE(path, place + "/") << c.what;
    // The replacement must still lie inside $TMPDIR: a taken name there is no reason to go to
    // /tmp.
    EXPECT_EQ(path.rfind(base + "/", 0), 0u) << c.what << ": " << path;
    EXPECT_FALSE(fs::exists(elsewhere) && !fs::is_empty(elsewhere)) << c.what;
    // The "/" is cut off because lstat on a path ending in one would follow a link.
    ExpectPrivate(path.substr(0, path.size() - 1));
    EXPECT_EQ(TempPath(), path) << c.what << ": the same folder for the whole run";
  }
}

// Mode 0755 lets others read but not write, so nobody else can have put anything in: the folder is
// kept and tightened to 0700, unlike the 0777 one above.
TEST(TempPath, AFolderOfOursThatOnlyWeWriteIsKeptAndMadePrivate) {
  const std::string base = testsupport::TestDir() + "/b";
  fs::create_directory(base);
  setenv("TMPDIR", base.c_str(), 1);
  fs::create_directory(OwnPlace(base));
  testsupport::WriteFile(OwnPlace(base) + "/left.txt", "from an earlier run");
  chmod(OwnPlace(base).c_str(), 0755);
  EXPECT_EQ(TempPath(), OwnPlace(base) + "/");
  ExpectPrivate(OwnPlace(base));
}

// Where $TMPDIR cannot serve, /tmp's folder is the one, as TMPDIR=/tmp gives it.
TEST(TempPath, ABaseThatCannotServeGivesWayToTmp) {
  setenv("TMPDIR", "/tmp", 1);
  const std::string fallback = TempPath();
  ASSERT_EQ(fallback.rfind("/tmp/usertemp-", 0), 0u) << fallback;

  const std::string dir = testsupport::TestDir();
  const std::string file = testsupport::WriteFile(dir + "/plain", "x");
  // Grows the path to exactly 300 characters in names of at most 99, since file systems commonly
  // limit one name to 255. From a dir of 40 characters: 140, 240, then "/" and 59 more make 300.
  std::string tooLong = dir;
  while (tooLong.size() < 300) tooLong += "/" + std::string(std::min<size_t>(99, 300 - tooLong.size() - 1), 'd');
  fs::create_directories(tooLong);
  struct Case {
    const char* what;
    std::string tmpdir;  // empty: unset
  } cases[] = {
      {"unset", ""},
      {"a missing folder", dir + "/missing"},
      {"a plain file", file},
      {"below a plain file", file + "/below"},
      {"a folder nobody may write into, root neither", "/proc"},
      {"a relative path", "relative"},
      {"300 characters long", tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.tmpdir.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", c.tmpdir.c_str(), 1);
    EXPECT_EQ(TempPath(), fallback);
  }
  EXPECT_FALSE(fs::exists(OwnPlace(tooLong)));  // nothing made where it could not be used
}

TEST(TempPath, TheFolderWithItsSlashFitsMaxPathCharacters) {
  const std::string dir = testsupport::TestDir();
  const size_t own = OwnPlace("").size() + 1;  // "/usertemp-<uid>/"
  for (size_t length : {size_t(MAX_PATH), size_t(MAX_PATH) + 1}) {
    SCOPED_TRACE(length);
    std::string base = dir + "/";
    // Pads the base so that the finished path has exactly the wanted length. With user id 1000,
    // own is 15, so the base becomes 245 characters for a path of 260. TestDir() must be short
    // enough for the subtraction to stay above zero.
    base += std::string(length - own - base.size(), 'b');
    fs::create_directory(base);
    setenv("TMPDIR", base.c_str(), 1);
    const std::string path = TempPath();
    if (length == MAX_PATH) {
      EXPECT_EQ(path, OwnPlace(base) + "/");
      EXPECT_EQ(path.size(), size_t(MAX_PATH));
    } else {
      // At 261 characters the base is passed over, although the folder itself exists and is
      // writable.
      EXPECT_EQ(path.rfind("/tmp/", 0), 0u) << path;
    }
  }
}

TEST(TempPath, NoPlaceAtAllGivesZero) {
  testsupport::NoTempFolder none(testsupport::TestDir());
  for (bool unset : {false, true}) {
    SCOPED_TRACE(unset ? "TMPDIR unset" : "TMPDIR missing");
    if (unset) unsetenv("TMPDIR");
    else setenv("TMPDIR", (testsupport::TestDir() + "/missing").c_str(), 1);
    // The text shows that a failing call writes nothing, not even a closing zero at the start.
    char buf[MAX_PATH + 1] = "keep";
    EXPECT_EQ(GetTempPathA(sizeof buf, buf), 0u);
    EXPECT_STREQ(buf, "keep");
  }
}

}  // namespace
