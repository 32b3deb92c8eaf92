#include "platform/mfc/afxdlgs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/testsupport/testsupport.h"

namespace {

using testsupport::TestDir;

// Calls fn with each active modal window that matches, until fn answers false.
std::shared_ptr<QTimer> WhileModal(std::function<bool(QWidget*)> fn) {
  auto timer = std::make_shared<QTimer>();
  QTimer* t = timer.get();
  QWidget* last = nullptr;
  QObject::connect(t, &QTimer::timeout, t, [t, fn, last]() mutable {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || w == last) return;
    last = w;
    if (!fn(w)) t->stop();
  });
  t->start(20);
  return timer;
}

QLineEdit* NameBox(QWidget* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

// A save dialog as a program makes one for spreadsheets, owned by a widget inside a window.
struct SaveDialog {
  SaveDialog() {
    window.resize(400, 300);
    owner.m_hWnd = new QWidget(&window);
    window.show();
    dlg = std::make_unique<CFileDialog>(FALSE, ".xls", "form.xls", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                                        "Spreadsheet Files (*.xls)|*.xls||", &owner);
    dlg->m_ofn.lpstrTitle = "Select where to save the new form";
  }
  QWidget window;
  CWnd owner;
  std::unique_ptr<CFileDialog> dlg;
};

// What the user sees first: the title, the one filter, the proposed name, the owner's window.
TEST(SaveDialog, ShowsTheTitleTheFilterAndTheProposedName) {
  std::filesystem::current_path(TestDir());
  SaveDialog d;
  QString title, name;
  QStringList filters;
  QWidget* ownerWindow = nullptr;
  bool save = false;
  auto watch = WhileModal([&](QWidget* w) {
    auto fd = qobject_cast<QFileDialog*>(w);
    if (!fd) return false;
    title = fd->windowTitle();
    filters = fd->nameFilters();
    name = NameBox(fd)->text();
    save = fd->acceptMode() == QFileDialog::AcceptSave;
    ownerWindow = fd->parentWidget() ? fd->parentWidget()->window() : nullptr;
    fd->reject();
    return false;
  });
  EXPECT_EQ(d.dlg->DoModal(), IDCANCEL);
  EXPECT_EQ(title, "Select where to save the new form");
  EXPECT_EQ(filters, QStringList{"Spreadsheet Files (*.xls)"});
  EXPECT_EQ(name, "form.xls");
  EXPECT_TRUE(save);
  EXPECT_EQ(ownerWindow, &d.window);
  EXPECT_TRUE(d.dlg->GetPathName().IsEmpty());
}

// The name the user types gives the path: the default extension is added where the name has
// none, and an existing file is replaced only after the user said Yes.
TEST(SaveDialog, TypedNamesGetTheDefaultExtensionAndExistingFilesAQuestion) {
  const std::string dir = TestDir();
  std::filesystem::current_path(dir);
  testsupport::WriteFile(dir + "/old.xls", "old");
  struct Case {
    const char* typed;     // into the name box
    const char* answer;    // to the overwrite question, or null: none may come
    INT_PTR result;
    const char* path;      // the chosen path below dir, for IDOK
  };
  const Case cases[] = {
      {"", nullptr, IDOK, "form.xls"},  // the proposed name, as it was
      {"copy", nullptr, IDOK, "copy.xls"},
      {"copy.txt", nullptr, IDOK, "copy.txt"},
      {"Copy.XLS", nullptr, IDOK, "Copy.XLS"},
      {"my copy", nullptr, IDOK, "my copy.xls"},
      {"old.xls", "Yes", IDOK, "old.xls"},
      {"old", "Yes", IDOK, "old.xls"},
      {"old.xls", "No", IDCANCEL, nullptr},  // No goes back to the dialog, the user cancels there
  };
  for (const Case& c : cases) {
    SaveDialog d;
    std::string question;
    bool dialogAgain = false;
    int dialogs = 0;
    // Each answer is given from outside the watch, which cannot see the boxes that it opens.
    auto watch = WhileModal([&](QWidget* w) {
      if (auto box = qobject_cast<QMessageBox*>(w)) {
        question = box->text().toStdString();
        QTimer::singleShot(0, box, [&, box] { testsupport::ClickButton(box, c.answer ? c.answer : "No"); });
        return true;
      }
      auto fd = qobject_cast<QFileDialog*>(w);
      if (!fd) return false;
      if (++dialogs > 1) {  // back after a No
        dialogAgain = true;
        fd->reject();
        return false;
      }
      if (*c.typed) NameBox(fd)->setText(c.typed);
      QTimer::singleShot(0, fd, [&, fd] {
        EXPECT_TRUE(testsupport::ClickButton(fd, "Save")) << c.typed;
        if (fd->isVisible()) {
          dialogAgain = true;
          fd->reject();
        }
      });
      return true;
    });
    EXPECT_EQ(d.dlg->DoModal(), c.result) << c.typed;
    if (c.answer) {
      EXPECT_NE(question.find("already exists"), std::string::npos) << c.typed << ": " << question;
    } else {
      EXPECT_EQ(question, "") << c.typed;
    }
    if (c.result == IDOK) {
      EXPECT_STREQ(d.dlg->GetPathName(), (dir + "/" + c.path).c_str()) << c.typed;
    } else {
      EXPECT_TRUE(dialogAgain) << c.typed;
      EXPECT_TRUE(d.dlg->GetPathName().IsEmpty()) << c.typed;
    }
  }
  EXPECT_EQ(testsupport::ReadFile(dir + "/old.xls"), "old");  // the dialog itself writes nothing
}

}  // namespace

namespace {

// The folder a dialog opens in: the given one; else the one the user last chose in this
// program while it exists; else the current folder.
TEST(SaveDialog, OpensInTheGivenTheLastChosenOrTheCurrentFolder) {
  const std::string dir = TestDir();
  std::filesystem::create_directories(dir + "/current");
  std::filesystem::current_path(dir + "/current");
  struct Step {
    const char* initial;  // lpstrInitialDir below dir, or null
    const char* choose;   // the path typed below dir, or null: cancel
    const char* removeAfter;  // a folder below dir removed after the step, or null
    const char* opens;    // the folder below dir the dialog opened in
  };
  const Step steps[] = {
      {nullptr, "chosen/a.xls", nullptr, "current"},
      {nullptr, nullptr, nullptr, "chosen"},
      {"given", nullptr, nullptr, "given"},
      {nullptr, "gone/b.xls", "gone", "chosen"},
      {nullptr, nullptr, nullptr, "current"},
  };
  for (const char* f : {"chosen", "given", "gone"}) std::filesystem::create_directories(dir + "/" + f);
  for (const Step& s : steps) {
    std::string initial = s.initial ? dir + "/" + s.initial : "";
    SaveDialog d;
    if (s.initial) d.dlg->m_ofn.lpstrInitialDir = initial.c_str();
    std::string opened;
    auto watch = WhileModal([&](QWidget* w) {
      auto fd = qobject_cast<QFileDialog*>(w);
      if (!fd) return false;
      opened = fd->directory().absolutePath().toStdString();
      if (s.choose) NameBox(fd)->setText(QString::fromStdString(dir + "/" + s.choose));
      QTimer::singleShot(0, fd, [&s, fd] { s.choose ? (void)testsupport::ClickButton(fd, "Save") : fd->reject(); });
      return false;
    });
    d.dlg->DoModal();
    EXPECT_EQ(opened, dir + "/" + s.opens) << (s.choose ? s.choose : s.opens);
    if (s.removeAfter) std::filesystem::remove_all(dir + "/" + s.removeAfter);
  }
}

}  // namespace
