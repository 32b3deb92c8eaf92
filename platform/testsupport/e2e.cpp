/*
 * Starts programs on a private X server and checks them from outside, through xdotool's output and
 * screenshots. SetUp makes the server and the base environment, Launch adds each process to
 * programs_, and TearDown kills what still runs. Window ids travel as the text xdotool prints:
 * WaitForWindow and Windows give them out, and the name, geometry and focus queries take them
 * back. The polling waits go through WaitUntil, which keeps Qt events running here, so that
 * QProcess can notice a program's end.
 */
#include "e2e.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// Rgb gives 0x1000000 outside a picture, so a point that only one picture has counts as different
// and a point that neither has counts as equal.
int Screen::Differences(const Screen& other, int x, int y, int w, int h) const {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += Rgb(i, j) != other.Rgb(i, j);
  return n;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    // Steps over the newline: "a\n\nb" gives "a", then an empty stretch that is not stored, then
    // "b".
    start = end + 1;
  }
  return out;
}

void ProgramTest::SetUp() {
  int status = -1;
  testsupport::Run("command -v xdotool >/dev/null && command -v import >/dev/null", "", &status);
  if (status != 0) GTEST_SKIP() << "needs xdotool and ImageMagick's import";
  x_ = std::make_unique<Xvfb>(1280, 1024);
  if (!x_->ok()) GTEST_SKIP() << "needs Xvfb";
  // A copy taken now: later setenv calls here do not reach the programs, changes to env_ do.
  env_ = QProcessEnvironment::systemEnvironment();
  workDir_ = TestDir();
}

void ProgramTest::TearDown() {
  // Ending them first makes the exit statuses below final.
  for (auto& p : programs_) End(*p);
  // What the programs said helps to tell a slow start from a crash.
  if (HasFailure())
    for (size_t i = 0; i < programs_.size(); ++i)
      std::cerr << "--- standard error of program " << i << " (exit status " << programs_[i]->exitStatus()
                << ", code " << programs_[i]->exitCode() << "):\n"
                << ReadFile(ErrorFile(i)) << "\n";
  if (HasFailure()) std::cerr << "--- the X server's:\n" << ReadFile(TestDir() + "/xvfb.log") << "\n";
}

// i is the place in programs_; Launch asks with the size before it appends, so the two agree.
std::string ProgramTest::ErrorFile(size_t i) { return TestDir() + "/stderr-" + std::to_string(i) + ".txt"; }

QProcess& ProgramTest::Launch(const std::string& program, const QStringList& args) {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = env_;
  env.insert("DISPLAY", QString::fromStdString(x_->display()));
  env.insert("QT_QPA_PLATFORM", "xcb");
  if (withoutLocale_) WithoutLocale(env);
  p->setProcessEnvironment(env);
  p->setWorkingDirectory(QString::fromStdString(workDir_));
  p->setStandardErrorFile(QString::fromStdString(ErrorFile(programs_.size())));
  // Runs in the child before the program does. The group gets the child's pid as its id, which End
  // relies on.
  p->setChildProcessModifier([] {
    setpgid(0, 0);
    for (int s : {SIGTERM, SIGHUP, SIGINT}) signal(s, SIG_DFL);  // not ignored, whatever this process was given
  });
  p->start(QString::fromStdString(program), args);
  EXPECT_TRUE(p->waitForStarted(10000)) << program;
  // Kept even after a failed start. The reference stays valid when the vector grows, since only
  // the pointers move.
  programs_.push_back(std::move(p));
  return *programs_.back();
}

void ProgramTest::End(QProcess& p) {
  // Needed before the kill: an ended process has pid 0, and kill(0) would hit this test's own
  // group.
  if (p.state() == QProcess::NotRunning) return;
  // The negative pid reaches the whole group, so helpers the program started go too.
  kill(-pid_t(p.processId()), SIGKILL);
  p.waitForFinished(10000);
}

bool ProgramTest::Ends(QProcess& p, int timeoutMs) {
  return WaitUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
}

// args becomes part of a shell line, so callers quote it. Errors are dropped: a failed call looks
// like empty output.
std::string ProgramTest::X(const std::string& args) {
  return testsupport::Run("timeout 20 xdotool " + args + " 2>/dev/null", x_->display());
}

std::string ProgramTest::WaitForWindow(QProcess& p, const std::string& name, const std::string& except,
                                       int timeoutMs) {
  std::string found;
  const std::string pid = std::to_string(p.processId());
  WaitUntil([&] {
    // --all demands both the pid and the name. The name stands in single quotes and must hold
    // none.
    for (const std::string& id : Lines(X("search --all --onlyvisible --pid " + pid + " --name '" + name + "'")))
      if (id != except) found = id;
    return !found.empty() || p.state() == QProcess::NotRunning;
  }, timeoutMs);
  return found;
}

std::vector<std::string> ProgramTest::Windows(QProcess& p) {
  // Top-level windows only, as the X server stacks them.
  const std::vector<unsigned long> topLevel = StackingOrder(x_->display());
  std::vector<std::string> out;
  // The search also finds windows nested in others; only direct children of the root pass. The ids
  // keep xdotool's order.
  for (const std::string& id : Lines(X("search --all --onlyvisible --pid " + std::to_string(p.processId()) + " ''")))
    if (std::find(topLevel.begin(), topLevel.end(), std::stoul(id)) != topLevel.end()) out.push_back(id);
  return out;
}

bool ProgramTest::Focused(const std::string& id) {
  return WaitUntil([&] {
    const std::vector<std::string> focus = Lines(X("getwindowfocus"));
    return !focus.empty() && focus.front() == id;
  }, 30000);
}

void ProgramTest::Type(const std::string& text) {
  // Passed in a file, so quotes and line breaks in the text need no shell escaping.
  WriteFile(TestDir() + "/typed", text);
  testsupport::Run("LC_ALL=C.UTF-8 timeout 20 xdotool type --delay 15 --file '" + TestDir() + "/typed' 2>/dev/null",
                   x_->display());
}

bool ProgramTest::Gone(const std::string& id) {
  // Only visible windows are searched, so a hidden window counts as gone even if it still exists.
  return WaitUntil([&] { return X("search --onlyvisible --name ''").find(id) == std::string::npos; }, 30000);
}

std::string ProgramTest::WindowName(const std::string& id) {
  std::string c = X("getwindowname " + id);
  while (!c.empty() && c.back() == '\n') c.pop_back();
  return c;
}

Geometry ProgramTest::WindowGeometry(const std::string& id) {
  Geometry g;
  // Each line is KEY=value: "WIDTH=640" splits at 5 into WIDTH and 640. Other keys are passed
  // over, and without output all fields stay 0.
  for (const std::string& line : Lines(X("getwindowgeometry --shell " + id))) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    int v = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = v;
    if (key == "Y") g.y = v;
    if (key == "WIDTH") g.width = v;
    if (key == "HEIGHT") g.height = v;
  }
  return g;
}

Screen ProgramTest::Shot() {
  const std::string file = TestDir() + "/screen.png";
  // Without this a failed import would leave the previous picture to be read as the new one.
  std::filesystem::remove(file);
  testsupport::Run("timeout 20 import -window root '" + file + "'", x_->display());
  return {QImage(QString::fromStdString(file))};
}

}  // namespace testsupport
