#include "session.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace win {

namespace {

// The signal handler only writes a byte into this pipe (write is async-signal-safe); the
// GUI thread's event loop reads it.
int g_pipe[2] = {-1, -1};

std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}

void Caught(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_pipe[1], &byte, 1);  // a full pipe has a call pending already
  errno = saved;
}

}  // namespace

void OnSessionEnd(std::function<void()> onEnd) {
  Handler() = std::move(onEnd);
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  static QPointer<QSocketNotifier> notifier;
  if (!notifier && QCoreApplication::instance()) {
    notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
      char buf[64];
      while (read(g_pipe[0], buf, sizeof buf) > 0) {
      }
      if (Handler()) Handler()();
    });
  }
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = Caught;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(signal, &sa, nullptr);
  }
}

}  // namespace win
