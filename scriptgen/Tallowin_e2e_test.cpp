// The built program under a private X server, driven with xdotool as a user would.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <string>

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
    program_.setProcessEnvironment(env);
    program_.setWorkingDirectory(QString::fromStdString(TestDir()));
    program_.start(BUILD_DIR "/scriptgen/Tallowin", {});
    ASSERT_TRUE(program_.waitForStarted(10000));
    main_ = WaitForWindow("^Tallowin$");
    ASSERT_FALSE(main_.empty()) << "the dialog did not appear";
  }
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(5000);
    }
  }

  std::string X(const std::string& args) { return testsupport::Run("xdotool " + args + " 2>/dev/null", x_.display()); }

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
    }, 15000);
    return found;
  }
  bool Gone(const std::string& id) {
    return testsupport::WaitUntil([&] { return X("search --onlyvisible --name '.'").find(id) == std::string::npos; },
                                  10000);
  }

  void Type(const std::string& text) {
    testsupport::WriteFile(TestDir() + "/typed", text);
    X("type --delay 15 --file '" + TestDir() + "/typed'");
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
    Type(path);
    X("key Return");
    ASSERT_TRUE(Gone(save));
    std::string box = WaitForWindow("^Tallowin$");
    ASSERT_FALSE(box.empty()) << "no success box";
    X("key Return");
  }

  int ExitCode() {
    EXPECT_TRUE(program_.waitForFinished(15000));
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
  SaveAs(TestDir() + "/notify");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(testsupport::ReadFile(TestDir() + "/notify.php"), FillScriptTemplate(address));
}

TEST_F(TallowinProgram, CancellingTheSaveDialogKeepsTheDialogWithItsText) {
  Type("kept@responder.example");
  PressButton();
  std::string save = WaitForWindow("^Select where to save your script$");
  ASSERT_FALSE(save.empty());
  X("key Escape");
  ASSERT_TRUE(Gone(save));
  EXPECT_FALSE(X("search --onlyvisible --name '^Tallowin$'").empty());
  PressButton();
  SaveAs(TestDir() + "/second.php");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(testsupport::ReadFile(TestDir() + "/second.php"), FillScriptTemplate("kept@responder.example"));
}

TEST_F(TallowinProgram, EscEndsItWithoutAFile) {
  Type("nothing@responder.example");
  X("key Escape");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_TRUE(QDir(QString::fromStdString(TestDir())).entryList({"*.php"}).isEmpty());
}

}  // namespace
