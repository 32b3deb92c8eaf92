/*
 * Checks the error box, the default title, the close sequence, the message loop and form sizes on
 * real widgets. A message box blocks its caller, so a test arms ExpectBox first, then causes the
 * box and reads afterwards what it showed. The tests share one Application, whose title and main
 * form outlast a test: tests set the title they need, and a form made with CreateForm is deleted
 * at the end to clear the main form.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace {

struct Box {
  std::string caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box with OK and tells what it showed.
Box* ExpectBox() {
  // On the heap because the callback fills it after this function has returned; the caller takes
  // ownership.
  auto* seen = new Box;
  testsupport::WhenModal([seen](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    seen->caption = box->windowTitle().toStdString();
    seen->text = box->text().toStdString();
    seen->icon = box->icon();
    testsupport::ClickButton(box, "OK");
  });
  return seen;
}

class TTestForm : public TForm {
 public:
  using TForm::TForm;
  // Events in the order they ran. Tests compare the whole list, so an extra or repeated event
  // fails too.
  std::vector<std::string> log;
};

}  // namespace

// The empty message covers the check before message.back(), which is undefined on an empty string.
TEST(Application, ShowExceptionAddsAFullStopOnlyAfterCharactersBeyondIt) {
  struct Case {
    const char* message;
    const char* shown;
  } cases[] = {
      {"List load error!", "List load error!"},  // "!" sorts before "."
      {"Done.", "Done."},
      {"'' is not a valid integer value", "'' is not a valid integer value."},
      {"size 12", "size 12."},
      {"(a)", "(a)"},
      {"caf\xc3\xa9", "caf\xc3\xa9."},  // a multibyte last character sorts after "."
      {"", ""},
  };
  Application->Title = "My Book 1.0";
  for (const Case& c : cases) {
    std::unique_ptr<Box> seen(ExpectBox());
    Application->ShowException(Exception(c.message));
    EXPECT_EQ(seen->text, c.shown) << c.message;
    EXPECT_EQ(seen->caption, "My Book 1.0");
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
  }
}

TEST(Application, TitleBeforeOneIsSetIsTheProgramNameUpToItsFirstDot) {
  // An empty title counts as none set, which also undoes what an earlier test left.
  Application->Title = "";
  // The test program is "vcl_tests".
  EXPECT_EQ(Application->Title(), "vcl_tests");
  EXPECT_NE(Application->ExeName().find("vcl_tests"), std::string::npos);
}

// Folders may nest deeper than a Windows path is long: the path comes whole, however long.
TEST(Application, TheProgramFileOfADeepFolderIsItsWholePath) {
  // Each turn adds 201 characters until the path has at least 1500, far beyond the 260 of
  // MAX_PATH, while one folder name stays below the usual limit of 255 bytes.
  std::string folder = testsupport::TestDir();
  while (folder.size() < 1500) folder += "/" + std::string(200, 'f');
  const std::string program = folder + "/Deep.Book";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::string(BUILD_DIR) + "/platform/vcl/application_child", program);
  int status = -1;
  // The quotes keep the path one shell word. The expected second line is the default title:
  // "Deep.Book" cut at its first dot.
  EXPECT_EQ(testsupport::Run("'" + program + "'", "", &status), program + "\nDeep\n");
  EXPECT_EQ(status, 0);
}

TEST(Application, AnErrorLeavingAHandlerIsShownAndTheProgramGoesOn) {
  Application->Title = "T";
  TForm form(nullptr);
  TPanel panel(&form);
  int after = 0;
  // If this error got out of Click, the lines after the call would not run.
  panel.OnClick = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
  std::unique_ptr<Box> seen(ExpectBox());
  panel.Click();
  after = 1;
  EXPECT_EQ(seen->text, "'x' is not a valid integer value.");
  EXPECT_EQ(after, 1);
}

TEST(Form, CloseSequenceAsksThenClosesAndEndsTheApplicationForTheMainForm) {
  TTestForm* form = nullptr;
  Application->CreateForm(form);
  ASSERT_EQ(Application->MainForm(), form);
  // Captured by reference, so the same handler refuses the first close and agrees to the second.
  bool allow = false;
  form->OnCloseQuery = [&](TObject*, bool& CanClose) {
    form->log.push_back("query");
    form->Close();  // a second request while the first runs is turned away
    CanClose = allow;
  };
  form->OnClose = [&](TObject*, TCloseAction& Action) {
    form->log.push_back(Action == caHide ? "close:hide" : "close:other");
    // closing_ is still set here: Close returns at once and CloseQuery answers false, so neither
    // adds to the log.
    form->Close();
    if (form->CloseQuery()) form->log.push_back("query while closing");
  };
  form->Show();
  form->Close();
  EXPECT_EQ(form->log, (std::vector<std::string>{"query"}));
  EXPECT_TRUE(form->Handle()->isVisible());
  EXPECT_FALSE(Application->Terminated());

  allow = true;
  form->Close();
  // The first "query" is from the refused close; the second close adds the other two entries.
  EXPECT_EQ(form->log, (std::vector<std::string>{"query", "query", "close:hide"}));
  EXPECT_FALSE(form->Handle()->isVisible());
  EXPECT_TRUE(Application->Terminated());
  delete form;
}

TEST(Form, CloseActionNoneKeepsTheWindowOpen) {
  TForm form(nullptr);
  form.OnClose = [](TObject*, TCloseAction& Action) { Action = caNone; };
  form.Show();
  form.Close();
  EXPECT_TRUE(form.Handle()->isVisible());
}

struct TMainForm;
TMainForm* gMainForm = nullptr;

struct TMainForm : TTestForm {
  explicit TMainForm(TComponent* owner) : TTestForm(owner) {
    // Set in the constructor because CreateForm calls DoCreate right after it. The entry tells
    // whether the reference was stored by then.
    OnCreate = [this](TObject*) { log.push_back(gMainForm == this ? "create:set" : "create:unset"); };
    // OnShow runs before the window is shown, hence "show:hidden" in the expected log.
    OnShow = [this](TObject*) { log.push_back(Handle()->isVisible() ? "show:visible" : "show:hidden"); };
  }
};

TEST(Application, CreateFormSetsTheReferenceBeforeOnCreateAndRunEndsWhenTheMainFormCloses) {
  Application->CreateForm(gMainForm);
  TMainForm* form = gMainForm;
  // Run blocks, so the close has to come from a timer that fires inside its loop. Run returning at
  // all shows that Close ended it.
  QTimer::singleShot(50, [form] {
    form->log.push_back(form->Handle()->isVisible() ? "running:visible" : "running:hidden");
    form->Close();
  });
  Application->Run();
  EXPECT_EQ(form->log, (std::vector<std::string>{"create:set", "show:hidden", "running:visible"}));
  delete form;
}

TEST(Form, ClientSizeAndOuterSize) {
  TForm form(nullptr);
  form.ClientWidth = 688;
  form.ClientHeight = 446;
  EXPECT_EQ(form.ClientWidth(), 688);
  EXPECT_EQ(form.ClientHeight(), 446);
  EXPECT_EQ(form.Width(), 688);  // no skinned frame: no extra
  // The other direction: setting the outer width has to carry through to the client area.
  form.Width = 800;
  EXPECT_EQ(form.ClientWidth(), 800);
  form.Caption = "Lumivex 3.0";
  EXPECT_EQ(form.Handle()->windowTitle(), "Lumivex 3.0");
  EXPECT_EQ(form.Caption(), "Lumivex 3.0");
}
