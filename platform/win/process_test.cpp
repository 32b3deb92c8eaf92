#include "platform/win/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testsupport/testsupport.h"

namespace {

using testsupport::ProcessState;
using testsupport::ReadFile;
using testsupport::TestDir;
using testsupport::WaitUntil;
using testsupport::WriteFile;

const std::string kEnd(1, '\0');

// A program that records its arguments (argument zero first), its folder, one variable of its
// environment and the blocked and ignored signals of a program it starts in "<program>.out",
// then waits for a line in "<program>.go" when that exists.
std::string WriteRecorder(const std::string& path, mode_t mode) {
  WriteFile(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                  "{ printf '%s\\0' \"$0\" \"$@\" \"$(pwd)\" \"$SPAWN_TEST_MARK\"\n"
                  "  grep -E '^Sig(Blk|Ign)' /proc/self/status; } > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n"
                  "[ -p \"$0.go\" ] && read line < \"$0.go\"\nexit 0\n");
  chmod(path.c_str(), mode);
  return path;
}

// The standard signals (1 to 31) of a mask line "name:\tHEX" in a recording; the C run time
// keeps the two after them for itself.
unsigned long long Standard(const std::string& recording, const std::string& name) {
  const size_t at = recording.find(name + ":\t");
  if (at == std::string::npos) return ~0ull;
  return std::strtoull(recording.c_str() + at + name.size() + 2, nullptr, 16) & 0x7fffffffull;
}

std::string Recorded(const std::string& program) {
  const std::string out = program + ".out";
  if (!WaitUntil([&] { return std::ifstream(out).good(); }, 10000)) return "(not started)";
  return ReadFile(out);
}

class Spawn : public testing::Test {
 protected:
  void SetUp() override { old_ = std::filesystem::current_path(); }
  void TearDown() override { std::filesystem::current_path(old_); }
  std::filesystem::path old_;
};

// The program gets exactly its arguments, with no shell between, and the caller's folder and
// environment; the caller's blocked and ignored signals stay the caller's. The owner's
// execute permission is given where it lacks.
TEST_F(Spawn, StartsTheProgramWithItsArgumentsAndACleanStart) {
  const std::string dir = TestDir();
  const std::string folder = dir + "/work folder";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  setenv("SPAWN_TEST_MARK", "from the caller", 1);
  sigset_t usr1, old;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &old);
  struct sigaction ignore {}, oldPipe {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);

  struct Case {
    const char* name;
    mode_t mode;
    mode_t after;
  };
  const Case cases[] = {
      {"my \"prog\" $(id) 'x';&|*.exe", 0755, 0755},
      {"no execute bit.exe", 0644, 0744},
      {"owner only.exe", 0600, 0700},
  };
  for (const Case& c : cases) {
    const std::string program = WriteRecorder(dir + "/programs/" + c.name, c.mode);
    const std::intptr_t pid = _spawnl(_P_NOWAIT, program.c_str(), program.c_str(), "a b", "\"$HOME\"", "*;|",
                                      static_cast<const char*>(nullptr));
    EXPECT_GT(pid, 0) << c.name;
    struct stat st {};
    stat(program.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, c.after) << c.name;
    const std::string seen = Recorded(program);
    EXPECT_EQ(seen.substr(0, seen.rfind(kEnd) + 1),
              program + kEnd + "a b" + kEnd + "\"$HOME\"" + kEnd + "*;|" + kEnd + folder + kEnd + "from the caller" +
                  kEnd)
        << c.name;
    EXPECT_EQ(Standard(seen, "SigBlk"), 0u) << seen;
    EXPECT_EQ(Standard(seen, "SigIgn"), 0u) << seen;
  }
  sigaction(SIGPIPE, &oldPipe, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  unsetenv("SPAWN_TEST_MARK");
}

TEST_F(Spawn, FailuresStartNothingAndSayWhy) {
  const std::string dir = TestDir();
  std::filesystem::current_path(dir);
  const std::string mark = dir + "/mark";
  // Text that a shell would run: no shell reads it.
  const std::string script = WriteFile(dir + "/commands.exe", "touch '" + mark + "'\n");
  chmod(script.c_str(), 0755);
  const std::string program = WriteRecorder(dir + "/program.exe", 0755);
  std::filesystem::create_directories(dir + "/folder.exe");
  struct Case {
    const char* what;
    int mode;
    std::string path;
    int error;
  };
  const Case cases[] = {
      {"missing file", _P_NOWAIT, dir + "/missing.exe", ENOENT},
      {"no program of this machine", _P_NOWAIT, script, ENOEXEC},
      {"a folder", _P_NOWAIT, dir + "/folder.exe", EACCES},
      {"another mode", 0, program, EINVAL},
      {"program.exe on the PATH, not in the folder", _P_NOWAIT, "bin/program.exe", ENOENT},
  };
  setenv("PATH", (dir + ":" + std::getenv("PATH")).c_str(), 1);
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(_spawnl(c.mode, c.path.c_str(), c.path.c_str(), static_cast<const char*>(nullptr)), -1) << c.what;
    EXPECT_EQ(errno, c.error) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(mark));
  EXPECT_FALSE(std::filesystem::exists(program + ".out"));
}

// The call returns while the program still runs; once it has ended it leaves no zombie.
TEST_F(Spawn, DoesNotWaitAndLeavesNoZombie) {
  const std::string program = WriteRecorder(TestDir() + "/waiting.exe", 0755);
  ASSERT_EQ(mkfifo((program + ".go").c_str(), 0600), 0);
  const std::intptr_t pid = _spawnl(_P_NOWAIT, program.c_str(), program.c_str(), static_cast<const char*>(nullptr));
  ASSERT_GT(pid, 0);
  ASSERT_NE(Recorded(program), "(not started)");
  int parent = 0;
  EXPECT_NE(ProcessState(int(pid), &parent), 0);  // waits for the line
  EXPECT_EQ(parent, getpid());
  int go = -1;
  EXPECT_TRUE(WaitUntil([&] { return (go = open((program + ".go").c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 10000));
  if (go >= 0) {
    EXPECT_EQ(write(go, "go\n", 3), 3);
    close(go);
  }
  EXPECT_TRUE(WaitUntil([&] { return ProcessState(int(pid)) == 0; }, 10000)) << ProcessState(int(pid));
  EXPECT_FALSE(testsupport::ZombieChildren());
}

}  // namespace
