/*
 * Raises real signals in the test process and reads back their dispositions to check OnSessionEnd,
 * whose pipe, handler and dispositions outlast each test and so are reset by a guard.
 */
#include "platform/win/session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "platform/testsupport/testsupport.h"

namespace {

using testsupport::WaitUntil;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The signals' default dispositions again, once the test is over.
struct DefaultDispositions {
  ~DefaultDispositions() {
    // Goes before the loop, because OnSessionEnd installs its catching handler again; the null
    // also drops a lambda that refers to the test's locals.
    win::OnSessionEnd(nullptr);
    for (int s : kSignals) std::signal(s, SIG_DFL);
  }
};

bool Ignored(int signal) {
  struct sigaction now {};
  return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

TEST(SessionEnd, EachSignalCallsTheHandlerOnTheGuiThreadAndTheProcessGoesOn) {
  DefaultDispositions restore;
  int calls = 0;
  std::thread::id where;
  win::OnSessionEnd([&] {
    ++calls;
    where = std::this_thread::get_id();
  });
  for (int s : kSignals) {
    // Waits per signal, since signals pending together are drained into one call.
    const int before = calls;
    ASSERT_EQ(raise(s), 0);
    EXPECT_TRUE(WaitUntil([&] { return calls > before; }, 10000)) << sigabbrev_np(s);
  }
  EXPECT_EQ(where, std::this_thread::get_id());
}

// A process started with a signal ignored (nohup) keeps it ignored.
TEST(SessionEnd, ASignalIgnoredBeforeStaysIgnored) {
  DefaultDispositions restore;
  // Must precede OnSessionEnd, which looks for SIG_IGN only while it runs.
  std::signal(SIGHUP, SIG_IGN);
  win::OnSessionEnd([] {});
  EXPECT_TRUE(Ignored(SIGHUP));
  EXPECT_FALSE(Ignored(SIGTERM));
  EXPECT_FALSE(Ignored(SIGINT));
}

}  // namespace
