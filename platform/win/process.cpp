#include "process.h"

#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// A waiter thread of its own reaps the program whenever it ends. It blocks every signal, so
// that the signals of the process still go to the program's own thread.
void ReapLater(pid_t pid) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to be had: the program still runs; only its exit status stays unreaped.
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

std::intptr_t _spawnl(int mode, const char* cmdname, const char* arg0, ...) {
  if (mode != _P_NOWAIT || !cmdname) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> argv{const_cast<char*>(arg0)};
  va_list args;
  va_start(args, arg0);
  while (argv.back()) argv.push_back(const_cast<char*>(va_arg(args, const char*)));
  va_end(args);

  struct stat st {};
  if (stat(cmdname, &st) != 0) return -1;
  // Where the owner may not change the mode, the start below tells.
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IXUSR)) chmod(cmdname, (st.st_mode & 07777) | S_IXUSR);

  // A clean start: the caller's blocked and ignored signals are none of the program's business.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, cmdname, nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (error != 0) {
    errno = error;
    return -1;
  }
  ReapLater(pid);
  return pid;
}
