// The built program under a private X server, driven with xdotool as a user would.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include <sys/types.h>

#include "platform/testsupport/testsupport.h"
#include "scriptgen/ScriptTemplate.h"

namespace {

using testsupport::TestDir;

class TallowinProgram : public testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    testsupport::Run("command -v xdotool >/dev/null", "", &status);
    if (status != 0 || !x_.ok()) GTEST_SKIP() << "needs Xvfb and xdotool";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(x_.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    ASSERT_NO_FATAL_FAILURE(BeforeStart(env));
    program_.setProcessEnvironment(env);
    program_.setWorkingDirectory(QString::fromStdString(TestDir()));
    program_.setChildProcessModifier([] {
      for (int s : {SIGTERM, SIGHUP, SIGINT}) signal(s, SIG_DFL);  // not ignored, whatever this process was given
    });
    program_.start(BUILD_DIR "/scriptgen/Tallowin", {});
    ASSERT_TRUE(program_.waitForStarted(10000));
    main_ = WaitForWindow("^Tallowin$");
    ASSERT_FALSE(main_.empty()) << "the dialog did not appear";
    ASSERT_TRUE(Focused(main_)) << "the dialog has no focus";
  }
  virtual void BeforeStart(QProcessEnvironment&) {}
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(5000);
    }
    // What the program and the X server said helps to tell a slow start from a crash.
    if (HasFailure())
      std::cerr << "--- the program's standard error:\n" << program_.readAllStandardError().toStdString()
                << "--- the X server's:\n" << testsupport::ReadFile(TestDir() + "/xvfb.log") << "\n";
  }

  // xdotool with a time limit, so that no wait of its own can hold the test.
  std::string X(const std::string& args) {
    return testsupport::Run("timeout 20 xdotool " + args + " 2>/dev/null", x_.display());
  }

  // The first visible window whose name matches, other than the main dialog ("" if none comes).
  std::string WaitForWindow(const std::string& name) {
    std::string found;
    testsupport::WaitUntil([&] {
      std::string ids = X("search --onlyvisible --name '" + name + "'");
      size_t start = 0;
      while (start < ids.size()) {
        size_t end = ids.find('\n', start);
        std::string id = ids.substr(start, end - start);
        if (!id.empty() && id != main_) found = id;
        if (end == std::string::npos) break;
        start = end + 1;
      }
      return !found.empty();
    }, 30000);
    return found;
  }
  // Keys go to the focused window; the program focuses its windows a moment after they show.
  bool Focused(const std::string& id) {
    return testsupport::WaitUntil([&] {
      std::string focus = X("getwindowfocus");
      while (!focus.empty() && focus.back() == '\n') focus.pop_back();
      return focus == id;
    }, 30000);
  }
  bool Gone(const std::string& id) {
    return testsupport::WaitUntil([&] { return X("search --onlyvisible --name '.'").find(id) == std::string::npos; },
                                  30000);
  }

  // The text is UTF-8, whatever locale the test runs in.
  void Type(const std::string& text) {
    testsupport::WriteFile(TestDir() + "/typed", text);
    testsupport::Run("LC_ALL=C.UTF-8 timeout 20 xdotool type --delay 15 --file '" + TestDir() + "/typed' 2>/dev/null",
                     x_.display());
  }

  // A click on the button, by its place in the dialog's units (225, 7, 50 x 14 of 282 x 28).
  void PressButton() {
    std::string geometry = X("getwindowgeometry --shell " + main_);
    int w = std::stoi(geometry.substr(geometry.find("WIDTH=") + 6));
    int h = std::stoi(geometry.substr(geometry.find("HEIGHT=") + 7));
    X("mousemove --window " + main_ + " " + std::to_string(w * 250 / 282) + " " + std::to_string(h * 14 / 28) +
      " click 1");
  }

  // Chooses path in the save dialog, answers the success box and waits for the program's end.
  void SaveAs(const std::string& path) {
    std::string save = WaitForWindow("^Select where to save your script$");
    ASSERT_FALSE(save.empty()) << "no save dialog";
    ASSERT_TRUE(Focused(save));
    Type(path);
    X("key Return");
    ASSERT_TRUE(Gone(save));
    std::string box = WaitForWindow("^Tallowin$");
    ASSERT_FALSE(box.empty()) << "no success box";
    ASSERT_TRUE(Focused(box));
    X("key Return");
  }

  int ExitCode() {
    EXPECT_TRUE(program_.waitForFinished(30000));
    return program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
  }

  testsupport::Xvfb x_;
  QProcess program_;
  std::string main_;
};

TEST_F(TallowinProgram, WritesTheScriptAndEnds) {
  const std::string address = "list\"x\\y$z@responder.example";
  Type(address);
  PressButton();
  ASSERT_NO_FATAL_FAILURE(SaveAs(TestDir() + "/notify"));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(testsupport::ReadFile(TestDir() + "/notify.php"), FillScriptTemplate(address));
}

TEST_F(TallowinProgram, CancellingTheSaveDialogKeepsTheDialogWithItsText) {
  Type("kept@responder.example");
  PressButton();
  std::string save = WaitForWindow("^Select where to save your script$");
  ASSERT_FALSE(save.empty());
  ASSERT_TRUE(Focused(save));
  X("key Escape");
  ASSERT_TRUE(Gone(save));
  // A search that meets the closed dialog's window going away lists nothing: ask again.
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return X("search --onlyvisible --name '^Tallowin$'").find(main_) != std::string::npos; }, 30000))
      << "the dialog went away";
  PressButton();
  ASSERT_NO_FATAL_FAILURE(SaveAs(TestDir() + "/second.php"));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(testsupport::ReadFile(TestDir() + "/second.php"), FillScriptTemplate("kept@responder.example"));
}

TEST_F(TallowinProgram, EscEndsItWithoutAFile) {
  Type("nothing@responder.example");
  X("key Escape");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_TRUE(QDir(QString::fromStdString(TestDir())).entryList({"*.php"}).isEmpty());
}

// The end of the user's session (SIGTERM, SIGHUP, SIGINT) ends the dialog as its close box
// does: the program ends normally and writes nothing, neither a script nor its settings.
class TallowinSessionEnd : public TallowinProgram, public testing::WithParamInterface<int> {};

TEST_P(TallowinSessionEnd, EndsItAsTheCloseBoxDoes) {
  Type("typed@responder.example");
  ASSERT_EQ(kill(pid_t(program_.processId()), GetParam()), 0);
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_TRUE(QDir(QString::fromStdString(TestDir())).entryList({"*.php"}).isEmpty());
  EXPECT_FALSE(std::filesystem::exists(std::string(std::getenv("XDG_CONFIG_HOME")) + "/registry"));
}

INSTANTIATE_TEST_SUITE_P(Signals, TallowinSessionEnd, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// The program where the environment names no locale at all, on a keyboard with ö and ü.
class TallowinWithoutLocale : public TallowinProgram {
 protected:
  void BeforeStart(QProcessEnvironment& env) override {
    testsupport::WithoutLocale(env);
    ASSERT_TRUE(x_.BindKeys({"odiaeresis", "udiaeresis"}));
  }
};

// The code page is UTF-8 all the same: the typed address and the chosen folder keep their
// letters, in the script and on the file system.
TEST_F(TallowinWithoutLocale, KeepsNonAsciiLettersOfTheAddressAndThePath) {
  const std::string address = "j\xc3\xb6rg@x.example";
  const std::string folder = TestDir() + "/B\xc3\xbc" "cher";
  std::filesystem::create_directory(folder);
  Type(address);
  PressButton();
  ASSERT_NO_FATAL_FAILURE(SaveAs(folder + "/n"));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(testsupport::ReadFile(folder + "/n.php"), FillScriptTemplate(address));
}

}  // namespace
