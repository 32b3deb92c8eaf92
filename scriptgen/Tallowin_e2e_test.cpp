// The built program under a private X server, driven with xdotool as a user would.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/types.h>

#include "platform/testsupport/e2e.h"
#include "platform/testsupport/testsupport.h"
#include "scriptgen/ScriptTemplate.h"

namespace {

using testsupport::TestDir;

class TallowinProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(BeforeStart());
    program_ = &Launch(BUILD_DIR "/scriptgen/Tallowin");
    main_ = WaitForWindow(*program_, "^Tallowin$");
    ASSERT_FALSE(main_.empty()) << "the dialog did not appear";
    ASSERT_TRUE(Focused(main_)) << "the dialog has no focus";
  }
  virtual void BeforeStart() {}

  // The first visible window of the program whose name matches, other than the main dialog.
  std::string WaitForWindow(const std::string& name) { return ProgramTest::WaitForWindow(*program_, name, main_); }
  using ProgramTest::WaitForWindow;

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
    EXPECT_TRUE(program_->waitForFinished(30000));
    return program_->exitStatus() == QProcess::NormalExit ? program_->exitCode() : -1;
  }

  QProcess* program_ = nullptr;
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
  ASSERT_EQ(kill(pid_t(program_->processId()), GetParam()), 0);
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_TRUE(QDir(QString::fromStdString(TestDir())).entryList({"*.php"}).isEmpty());
  EXPECT_FALSE(std::filesystem::exists(std::string(std::getenv("XDG_CONFIG_HOME")) + "/registry"));
}

INSTANTIATE_TEST_SUITE_P(Signals, TallowinSessionEnd, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// The program where the environment names no locale at all, on a keyboard with ö and ü.
class TallowinWithoutLocale : public TallowinProgram {
 protected:
  void BeforeStart() override {
    withoutLocale_ = true;
    ASSERT_TRUE(x_->BindKeys({"odiaeresis", "udiaeresis"}));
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
