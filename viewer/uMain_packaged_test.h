// The main window started by the application object over a packaged copy of the program,
// with every message box of the run recorded and answered as a person would.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"
#include "platform/vcl/Forms.h"
#include "platform/win/codepage.h"
#include "tools/lumivexpack.h"
#include "viewer/IEProtocol.h"
#include "viewer/uMain.h"
#include "viewer/uMain_config.h"
#include "viewer/uWindows.h"

namespace packagedtest {

struct Box {
  std::string text, caption;
  QMessageBox::Icon icon;
};

// Records and answers (OK) every message box; hands the next other modal window to onDialog.
class ModalRecorder {
 public:
  ModalRecorder() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(20);
  }
  std::vector<Box> boxes;
  std::function<void(QMessageBox*)> onBox;  // runs before each box is answered
  std::function<void(QWidget*)> onDialog;
  int dialogs = 0;

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (busy_ || !w || !w->isVisible()) return;
    busy_ = true;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      boxes.push_back({win::QStringToAnsi(box->text()), win::QStringToAnsi(box->windowTitle()), box->icon()});
      if (onBox) onBox(box);
      box->buttons().front()->click();
    } else if (onDialog) {
      ++dialogs;
      auto handler = std::move(onDialog);
      onDialog = nullptr;
      busy_ = false;  // the handler may wait for more modal windows
      handler(w);
    }
    busy_ = false;
  }
  QTimer timer_;
  bool busy_ = false;
};

inline const char kPublication[] = "book";

// A configuration with every integer and colour key that start-up reads; tests change keys.
inline std::map<std::string, std::string> CompleteSettings() {
  std::map<std::string, std::string> s = {
      {"TITLE", "My Book"},          {"VERSION", "1.0"},           {"DIR", "C:\\Books\\Demo"},
      {"STARTPAGE", "index.htm"},    {"INTERFACESIZE", "800x600"}, {"INTERFACEBORDER", "2"},
      {"INTERFACEBUTTONS", "true|true|true"},
      {"TOOLBARVISIBLE", "true|true|true"}, {"TOOLBARCOLORBACK", "clSilver"},
      {"TOOLBARPLACEMENT", "0"},     {"TOOLBARSIZE", "60x60"},     {"TOOLBARCOLORTEXT", "clNavy"},
      {"BANNERSVISIBLE", "false"},   {"BANNERSCOLOR", "clYellow"},
  };
  for (int i = 1; i <= 12; ++i) s["BUTTON" + std::to_string(i)] = "true|" + std::to_string(i) + "|0|B" + std::to_string(i);
  return s;
}

inline const char kPages[] =
    "##### PAGES #####\r\n"
    "C:\\Books\\Demo\\index.htm|0|1\r\n"
    "C:\\Books\\Demo\\Chapters\\Two.htm|2|1\r\n"
    "C:\\Books\\Demo\\bad.htm|x|1\r\n"
    "##### END #####\r\n";

inline std::string ConfigText(const std::map<std::string, std::string>& settings) {
  std::string text;
  for (const auto& [k, v] : settings) text += k + "=" + v + "\r\n";
  return text + kPages;
}

inline std::string Page(const std::string& body) { return "<html><body><p>" + body + "</p></body></html>"; }

class PackagedWindow : public testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    Application->Title = "";
    dir = testsupport::TestDir();
    program = testsupport::WriteFile(dir + "/program", "program file bytes");
  }
  void TearDown() override {
    if (form && form->MouseHook) UnhookWindowsHookEx(form->MouseHook);
    delete form;
    form = nullptr;
    Application->SetExeName("");
    recorder.boxes.clear();
    recorder.dialogs = 0;
    recorder.onBox = nullptr;
    recorder.onDialog = nullptr;
  }

  // Packs the files, with the configuration unless it is nullopt, into a copy of the program.
  std::string Pack(const std::optional<std::string>& config, std::vector<lumivexpack::Entry> files = {}) {
    if (config) files.push_back({kPublication, *config});
    files.push_back({"index.htm", Page("Start")});
    lumivexpack::Options options;
    options.publicationId = kPublication;
    lumivexpack::WritePackage(program, files, options, dir + "/packaged");
    return dir + "/packaged";
  }

  // Creates the main window as the program does, with programFile as the program file;
  // start-up's boxes are recorded.
  void Start(const std::string& programFile) {
    Application->SetExeName(programFile);
    Application->CreateForm(Form_Main);
    form = Form_Main;
  }
  void Start(const std::map<std::string, std::string>& settings, std::vector<lumivexpack::Entry> files = {}) {
    Start(Pack(ConfigText(settings), std::move(files)));
  }

  // Shows the window as the application object's run does and lets it settle.
  void Show() {
    form->Show();
    testsupport::WaitUntil([] { return false; }, 200);
  }

  AnsiString Registered(const AnsiString& name) {
    return RegReadString(RegistryKeyFor(kPublication), name, HKEY_LOCAL_MACHINE);
  }

  std::string dir, program;
  ModalRecorder recorder;
  TForm_Main* form = nullptr;
};

}  // namespace packagedtest
