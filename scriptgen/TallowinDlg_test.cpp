/*
 * Drives the real dialog through its Qt widgets and checks what it shows, returns and writes.
 * DoModal blocks, so each test first arms timer watches with When, and these act from inside the
 * modal loop when the expected window comes up. Values seen there are copied to locals and
 * compared after DoModal returns. A watch for a nested window must be armed before the action that
 * opens it, and its pointer must be kept as long as the watch is needed.
 */
#include "scriptgen/TallowinDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/testsupport/testsupport.h"
#include "scriptgen/ScriptTemplate.h"
#include "scriptgen/Tallowin.h"

namespace {

using testsupport::TestDir;

// The title alone is not enough: the program's message boxes carry the caption "Tallowin" too.
bool IsMain(QWidget* w) {
  return !qobject_cast<QMessageBox*>(w) && !qobject_cast<QFileDialog*>(w) && w->windowTitle() == "Tallowin";
}
bool IsSaveDialog(QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; }
bool IsBox(QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }

// Calls fn, from inside its modal loop, with the first active modal window that matches; the
// watch ends with the returned object.
std::shared_ptr<QTimer> When(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> fn) {
  // The caller owns the timer, and dropping the pointer ends the watch. The lambda holds the raw
  // pointer, since a shared one stored in the timer's own connection would keep the timer alive
  // for good.
  auto timer = std::make_shared<QTimer>();
  QTimer* t = timer.get();
  QObject::connect(t, &QTimer::timeout, t, [t, match, fn] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible() && match(w)) {
      // Stopped before fn runs, because fn may open another modal loop in which this timer would
      // otherwise fire again.
      t->stop();
      fn(w);
    }
  });
  t->start(20);
  return timer;
}

// Holds the last recorded box, while boxes counts all that were recorded.
struct Seen {
  std::string text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int boxes = 0;
};

void Record(QWidget* w, Seen& seen) {
  auto box = qobject_cast<QMessageBox*>(w);
  ++seen.boxes;
  seen.text = box->text().toStdString();
  seen.caption = box->windowTitle().toStdString();
  seen.icon = box->icon();
}

void Press(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  // sendEvent delivers at once, so the key has been handled when this returns.
  QApplication::sendEvent(target, &press);
}

QPushButton* Button(QWidget* main) { return main->findChild<QPushButton*>(); }
QLineEdit* Edit(QWidget* main) { return main->findChild<QLineEdit*>(); }

TEST(TallowinDialog, OpensAsTheTemplateSays) {
  CTallowinDialog dlg;
  QRect dialog, label, edit, button;
  QString labelText, buttonText;
  bool editHasFocus = false;
  QColor background, labelBackground, editBase;
  QList<QSize> iconSizes;
  auto watch = When(IsMain, [&](QWidget* w) {
    // Everything is read here because the window is only there to inspect while DoModal runs.
    dialog = w->rect();
    auto l = w->findChild<QLabel*>();
    label = l->geometry();
    labelText = l->text();
    edit = Edit(w)->geometry();
    button = Button(w)->geometry();
    buttonText = Button(w)->text();
    editHasFocus = w->focusWidget() == Edit(w);
    QImage shot = w->grab().toImage();
    background = shot.pixelColor(2, 2);
    labelBackground = shot.pixelColor(label.right() - 1, label.bottom() - 1);
    editBase = Edit(w)->palette().color(QPalette::Base);
    iconSizes = w->windowIcon().availableSizes();
    Press(w, Qt::Key_Escape);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(labelText, "Autoresponder Email");
  EXPECT_EQ(buttonText, "Tallowin");
  EXPECT_TRUE(editHasFocus);
  // Dialog units: 282 x 28 for the dialog, the controls in proportion.
  ASSERT_GT(dialog.width(), 0);
  // The template puts the button at 225 of 282 units: a client area 564 pixels wide should have it
  // at 450, give or take 2 for rounding.
  EXPECT_NEAR(dialog.width() * 225.0 / 282, button.x(), 2);
  EXPECT_NEAR(dialog.width() * 50.0 / 282, button.width(), 2);
  EXPECT_NEAR(dialog.width() * 78.0 / 282, edit.x(), 2);
  EXPECT_NEAR(dialog.height() * 14.0 / 28, edit.height(), 2);
  EXPECT_NEAR(dialog.height() * 9.0 / 28, label.y(), 2);
  EXPECT_EQ(background, QColor(Qt::white));
  EXPECT_EQ(labelBackground, QColor(Qt::white));
  EXPECT_EQ(editBase, QColor(Qt::white));
  for (int s : {16, 24, 32, 48}) EXPECT_TRUE(iconSizes.contains(QSize(s, s))) << s;
}

// Types the address, presses the button and answers the save dialog with name; then answers
// the boxes that follow (an overwrite question with Yes) and records the last one.
INT_PTR Generate(CTallowinDialog& dlg, const std::string& address, const std::string& name, Seen& seen,
                 QString* title = nullptr, QWidget** owner = nullptr, QWidget** mainWindow = nullptr) {
  std::shared_ptr<QTimer> onMain, onSave, onBox, onNextBox;
  std::function<void(QWidget*)> answerBox = [&](QWidget* b) {
    if (qobject_cast<QMessageBox*>(b)->text().contains("already exists")) {
      // Goes into its own pointer: assigning to onBox would destroy the timer whose callback is
      // running now.
      onNextBox = When(IsBox, answerBox);  // then the box of the write
      testsupport::ClickButton(b, "Yes");
      return;
    }
    Record(b, seen);
    testsupport::ClickButton(b, "OK");
  };
  onMain = When(IsMain, [&](QWidget* w) {
    if (mainWindow) *mainWindow = w;
    Edit(w)->setText(QString::fromStdString(address));
    // Armed before the click below, which does not return until the save dialog and the boxes
    // after it are done.
    onSave = When(IsSaveDialog, [&](QWidget* d) {
      auto fd = qobject_cast<QFileDialog*>(d);
      if (title) *title = fd->windowTitle();
      if (owner) *owner = fd->parentWidget();
      EXPECT_EQ(fd->nameFilters(), QStringList{"PHP Files (*.php)"});
      onBox = When(IsBox, answerBox);
      // Typed into the file name box, as a user would.
      fd->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name));
      // QFileDialog's own accept is protected; the call through QDialog is allowed and, being
      // virtual, still reaches it.
      static_cast<QDialog*>(fd)->accept();  // as the Save button does
    });
    Button(w)->click();
  });
  return dlg.DoModal();
}

TEST(TallowinDialog, WritesTheScriptWhereTheUserChoosesAndConfirms) {
  // The quote, backslash and dollar sign have a meaning in PHP strings. The expected file comes
  // from FillScriptTemplate as well, so this checks that the address arrives unchanged, not how it
  // is escaped.
  const std::string address = "list\"x\\y$z@responder.example";
  struct Case {
    const char* typedName;
    const char* file;
    const char* oldContent;  // null: no file there before
  };
  const Case cases[] = {
      {"notify", "notify.php", nullptr},  // the default extension is added
      {"old.php", "old.php", "a longer old script"},  // asks first, then replaces it whole
  };
  for (const Case& c : cases) {
    // The old file is 4019 bytes, 4000 dots and 19 characters, so a shorter script written over it
    // without truncation would leave a tail and fail the comparison.
    if (c.oldContent) testsupport::WriteFile(TestDir() + "/" + c.file, std::string(4000, '.') + c.oldContent);
    CTallowinDialog dlg;
    Seen seen;
    QString title;
    QWidget *owner = nullptr, *main = nullptr;
    EXPECT_EQ(Generate(dlg, address, TestDir() + "/" + c.typedName, seen, &title, &owner, &main), IDOK);
    EXPECT_EQ(title, "Select where to save your script");
    EXPECT_EQ(owner, main);
    EXPECT_EQ(testsupport::ReadFile(TestDir() + "/" + c.file), FillScriptTemplate(address)) << c.file;
    // An overwrite question is answered but not recorded, so the count is one in both cases.
    EXPECT_EQ(seen.boxes, 1);
    EXPECT_EQ(seen.text, "Script generated successfully");
    EXPECT_EQ(seen.caption, "Tallowin");
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_STREQ(dlg.m_strEmail, address.c_str());
  }
}

TEST(TallowinDialog, AFailedWriteShowsOnlyTheErrorBoxAndCloses) {
  // A full disk: every write fails.
  std::string target = TestDir() + "/full.php";
  // Opening /dev/full succeeds and writing to it fails for lack of space, so the write itself is
  // what goes wrong.
  ASSERT_EQ(symlink("/dev/full", target.c_str()), 0);
  CTallowinDialog dlg;
  Seen seen;
  // IDOK despite the failure, since the handler calls OnOK either way.
  EXPECT_EQ(Generate(dlg, "list@responder.example", target, seen), IDOK);
  EXPECT_EQ(seen.boxes, 1);
  EXPECT_EQ(seen.text, "Failed to write file " + target);
  EXPECT_EQ(seen.caption, "Tallowin");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

TEST(TallowinDialog, CancellingTheSaveDialogKeepsTheDialogAndItsText) {
  CTallowinDialog dlg;
  int saveDialogs = 0;
  QString textAfter;
  std::shared_ptr<QTimer> onMain, onSave;
  std::function<void(QWidget*)> cancel = [&](QWidget* d) {
    ++saveDialogs;
    qobject_cast<QFileDialog*>(d)->reject();
  };
  onMain = When(IsMain, [&](QWidget* w) {
    Edit(w)->setText("kept@responder.example");
    // The second round shows that the button still works after a cancelled save. Each watch fires
    // once, so each round needs a new one.
    for (int i = 0; i < 2; ++i) {
      onSave = When(IsSaveDialog, cancel);
      Button(w)->click();
    }
    textAfter = Edit(w)->text();
    EXPECT_TRUE(w->isVisible());
    Press(Edit(w), Qt::Key_Escape);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(saveDialogs, 2);
  EXPECT_EQ(textAfter, "kept@responder.example");
  EXPECT_TRUE(QDir(QString::fromStdString(TestDir())).entryList({"*.php"}).isEmpty());
}

TEST(TallowinDialog, KeysAndTheCloseBoxEndItWithoutAFile) {
  struct Case {
    const char* what;
    std::function<void(QWidget*)> act;
    INT_PTR result;
  };
  // Enter gives IDOK without pressing the script button, so it closes the dialog and asks for no
  // file.
  const Case cases[] = {
      {"Enter in the edit box", [](QWidget* w) { Press(Edit(w), Qt::Key_Return); }, IDOK},
      {"Esc", [](QWidget* w) { Press(Edit(w), Qt::Key_Escape); }, IDCANCEL},
      {"close box", [](QWidget* w) { w->close(); }, IDCANCEL},
      {"F1, then Esc", [](QWidget* w) {
         Press(Edit(w), Qt::Key_F1);
         EXPECT_TRUE(w->isVisible());
         Press(Edit(w), Qt::Key_Escape);
       }, IDCANCEL},
  };
  for (const Case& c : cases) {
    CTallowinDialog dlg;
    bool other = false;
    // Catches any modal window but the dialog and closes it, so that an unexpected one fails the
    // test instead of blocking it.
    auto onOther = When([](QWidget* w) { return !IsMain(w); }, [&](QWidget* w) {
      other = true;
      w->close();
    });
    auto onMain = When(IsMain, [&](QWidget* w) {
      Edit(w)->setText("typed@responder.example");
      c.act(w);
    });
    EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
    // The condition is never true, so this waits the full 100 ms to give a late window its chance
    // to appear.
    testsupport::WaitUntil([] { return false; }, 100);
    EXPECT_FALSE(other) << c.what;
    // Only the OK path copies the edit text into m_strEmail; after a cancel the member is still
    // empty.
    EXPECT_STREQ(dlg.m_strEmail, c.result == IDOK ? "typed@responder.example" : "") << c.what;
  }
  EXPECT_TRUE(QDir(QString::fromStdString(TestDir())).entryList({"*.php"}).isEmpty());
}

TEST(TallowinApp, RunsTheDialogAndAnswersFalse) {
  auto onMain = When(IsMain, [](QWidget* w) { Press(Edit(w), Qt::Key_Escape); });
  // InitInstance runs the dialog to its end, so the watch must be armed first. FALSE tells MFC not
  // to start a message loop.
  EXPECT_EQ(theApp.InitInstance(), FALSE);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_STREQ(theApp.m_pszAppName, "Tallowin");
  EXPECT_STREQ(theApp.m_pszRegistryKey, "Gallowmere");
  EXPECT_STREQ(theApp.m_pszProfileName, "Tallowin");
}

}  // namespace
