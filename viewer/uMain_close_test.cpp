/*
 * Drives the main window's close request and checks what is asked, what is shown and what is
 * released. A test fills a settings map, starts and shows the form with it, puts callbacks on the
 * recorder and then calls Close or posts the hot key. The callbacks run while the dialog or
 * message box is open, so they type and press buttons from inside the Close call. Table tests tear
 * the fixture down before each case, so the recorder's counts stand for one case. The last test
 * opens the password dialog by itself to check its layout.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "platform/com/urlmon.h"
#include "platform/vcl/widgets_p.h"
#include "platform/win/hook.h"
#include "platform/win/hotkey.h"
#include "viewer/uExitPassword.h"
#include "viewer/uMain_packaged_test.h"

using namespace packagedtest;

namespace {

// A failing case's trace prints these as numbers, from 0 for Ok to 4 for CloseButton, so the order
// decides how a trace reads.
enum class End { Ok, Enter, Cancel, Esc, CloseButton };

// The first line edit at any depth, or null if there is none. Type and Finish use the result
// unchecked, so they need a dialog that has one.
QLineEdit* EditOf(QWidget* dialog) { return dialog->findChild<QLineEdit*>(); }

// Key presses carrying each character, as a keyboard of any layout sends them.
void Type(QWidget* dialog, const char* text) {
  // The loop runs over the converted text, not the bytes of the literal, so the two bytes C3 84
  // arrive as one key press. An empty text sends nothing.
  for (QChar ch : win::AnsiToQString(text)) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(EditOf(dialog), &press);
  }
}

// Buttons are found by caption. Enter and Esc go to the edit field instead, so the dialog has to
// act on keys pressed while the user is typing.
void Finish(QWidget* dialog, End how) {
  switch (how) {
    case End::Ok: testsupport::ClickButton(dialog, "OK"); break;
    case End::Cancel: testsupport::ClickButton(dialog, "Cancel"); break;
    case End::Enter: QTest::keyClick(EditOf(dialog), Qt::Key_Return); break;
    case End::Esc: QTest::keyClick(EditOf(dialog), Qt::Key_Escape); break;
    // Title bar buttons are told apart by kind, not by caption.
    case End::CloseButton:
      for (TeTitleButton* b : dialog->findChildren<TeTitleButton*>())
        if (b->kind == TeTitleButton::Close) b->click();
      break;
  }
}

// The visible exit-password dialogs.
int OpenDialogs() {
  // A window counts only when it is visible and holds both a line edit and a title bar, so a
  // hidden dialog adds nothing.
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->findChild<QLineEdit*>() && w->findChild<TeTitleBar*>()) ++n;
  return n;
}

// The event is posted, so this returns before the form sees it, and callers must let the event
// loop run afterwards. Qt owns a posted event and deletes it. The key stands in the high word of
// the LPARAM; the low word, the modifiers, is 0.
void PostHotKey(TForm_Main* form) {
  QCoreApplication::postEvent(form->Handle(), new win::MessageEvent(WM_HOTKEY, 0, LPARAM(VK_ESCAPE << 16)));
}

// The condition is never true, so the whole time passes while events are handled. It serves to
// show that something does not happen.
void Settle(int ms = 150) { testsupport::WaitUntil([] { return false; }, ms); }

class CloseWindow : public PackagedWindow {
 protected:
  // One round removes one registration, so the loop goes on until the lookup finds none. A
  // leftover would make the later checks for a released scheme fail.
  void SetUp() override {
    PackagedWindow::SetUp();
    // Start from a session without the scheme, whatever earlier tests registered.
    CoInternetGetSession(0, session.Out(), 0);
    while (ComPtr<IClassFactory> f = com::FindNameSpace(u"Lumivex")) session->UnregisterNameSpace(f.Get(), u"Lumivex");
  }
  // A box during the start would spoil the later counts, so it is ruled out before the window is
  // shown. The ASSERT leaves only this helper; the calling test goes on.
  void StartShown(std::map<std::string, std::string> s) {
    Start(s);
    ASSERT_TRUE(recorder.boxes.empty());
    Show();
  }
  // Both are needed: a hidden window alone would not show that the application was told to end.
  bool Closed() { return !form->Window()->isVisible() && Application->Terminated(); }

  ComPtr<IInternetSession> session;
};

}  // namespace

TEST_F(CloseWindow, WithoutThePasswordSettingNoQuestionIsAsked) {
  // Absent, "false" and "yes" all leave the question off, although a password is set. The cast
  // gives the null the same type as the strings, which the braced list needs.
  for (const char* show : {static_cast<const char*>(nullptr), "false", "yes"}) {
    SCOPED_TRACE(show ? show : "absent");
    // In the first round this ends what the framework has already set up, later the window of the
    // case before.
    TearDown();
    auto s = CompleteSettings();
    s["ONCLOSEPASSWORD"] = "secret";
    if (show) s["ONCLOSEPASSWORDSHOW"] = show;
    StartShown(s);
    form->Close();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(recorder.dialogs, 0);
  }
}

// How the dialog ends does not matter, only the text in it: "secret" with Cancel closes the
// window, "Secre" with OK does not. Letters A to Z match in either case, a trailing blank counts,
// and an absent password acts as an empty one, which an empty entry satisfies.
TEST_F(CloseWindow, TheTypedPasswordDecidesHoweverTheDialogEnds) {
  struct Case {
    const char* password;  // null: ONCLOSEPASSWORD absent
    const char* typed;
    End how;
    bool closes;
  } cases[] = {
      {"Secret", "sECRET", End::Ok, true},
      {"Secret", "Secret", End::Enter, true},
      {"Secret", "secret", End::Cancel, true},
      {"Secret", "secret", End::Esc, true},
      {"Secret", "secret", End::CloseButton, true},
      {"Secret", "Secre", End::Ok, false},
      {"Secret", "", End::Cancel, false},
      {"Secret", "secret ", End::Enter, false},
      {"K\xC3\x84SE", "k\xC3\x84se", End::Ok, true},   // the Ä must match as written
      {"K\xC3\x84SE", "k\xC3\xA4se", End::Ok, false},
      {"", "", End::Ok, true},
      {"", "x", End::Ok, false},
      {nullptr, "", End::Esc, true},
      {nullptr, " ", End::Ok, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.password ? c.password : "(absent)") + " / " + c.typed + " / " + std::to_string(int(c.how)));
    TearDown();
    auto s = CompleteSettings();
    s["ONCLOSEPASSWORDSHOW"] = "true";
    if (c.password) s["ONCLOSEPASSWORD"] = c.password;
    StartShown(s);
    // Starts false, so a dialog that never opens fails the check. The callback reads the field
    // before typing into it.
    bool emptyAndMasked = false;
    recorder.onDialog = [&](QWidget* w) {
      emptyAndMasked = EditOf(w)->text().isEmpty() && EditOf(w)->echoMode() == QLineEdit::Password;
      Type(w, c.typed);
      Finish(w, c.how);
    };
    form->Close();
    EXPECT_EQ(recorder.dialogs, 1);
    EXPECT_TRUE(emptyAndMasked);
    EXPECT_EQ(Closed(), c.closes);
    // The dialog must be gone even when the window stays open.
    EXPECT_EQ(OpenDialogs(), 0);
  }
}

TEST_F(CloseWindow, AWrongEntryKeepsEverythingAndTheNextRequestAsksAfresh) {
  auto s = CompleteSettings();
  s["ONCLOSEPASSWORDSHOW"] = "true";
  s["ONCLOSEPASSWORD"] = "open";
  s["ONCLOSEMESSAGESHOW"] = "true";
  s["ONCLOSEMESSAGE"] = "Bye";
  // Turns the mouse hook on, so that there is a hook to be kept after the refusal.
  s["SECURITYMOUSE"] = "true";
  StartShown(s);
  recorder.onDialog = [](QWidget* w) {
    Type(w, "wrong");
    Finish(w, End::Ok);
  };
  form->Close();
  EXPECT_FALSE(Closed());
  EXPECT_TRUE(form->Window()->isVisible());
  EXPECT_NE(form->MouseHook, nullptr);
  EXPECT_GT(form->Config->Count(), 0);
  EXPECT_TRUE(com::FindNameSpace(u"Lumivex"));
  EXPECT_TRUE(recorder.boxes.empty());

  // A value the field would not hold by itself, so "" later proves that the callback ran and found
  // no trace of "wrong".
  QString second = "unset";
  recorder.onDialog = [&](QWidget* w) {
    second = EditOf(w)->text();
    Type(w, "OPEN");
    Finish(w, End::Ok);
  };
  form->Close();
  EXPECT_EQ(second, "");
  // The count covers both requests, while the message appears only for the one that succeeds.
  EXPECT_EQ(recorder.dialogs, 2);
  EXPECT_TRUE(Closed());
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, "Bye\r\n");
}

// Each "|" part of the message becomes a line ending in CR LF, and a trailing "|" adds no empty
// line. LastPage takes PaginaTemporal when it is filled and PaginaWeb otherwise: "flash.htm" wins
// over "chapters/two.htm" in the second case.
TEST_F(CloseWindow, CloseSequenceMessageLastPageAndRelease) {
  struct Case {
    const char* message;  // null: ONCLOSEMESSAGESHOW absent
    const char* text;
    const char* temporal;
    const char* lastPage;
  } cases[] = {
      {"Goodbye|See you", "Goodbye\r\nSee you\r\n", "", "chapters/two.htm"},
      {"Goodbye", "Goodbye\r\n", "flash.htm", "flash.htm"},
      {"Goodbye|", "Goodbye\r\n", "", "chapters/two.htm"},
      {nullptr, nullptr, "", "chapters/two.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "(no message)");
    TearDown();
    // Clears the scheme again, because each case checks that it is registered after the start and
    // gone after the close.
    SetUp();
    auto s = CompleteSettings();
    s["SECURITYMOUSE"] = "true";
    if (c.message) {
      s["ONCLOSEMESSAGESHOW"] = "TRUE";
      s["ONCLOSEMESSAGE"] = c.message;
    }
    StartShown(s);
    EXPECT_TRUE(com::FindNameSpace(u"Lumivex"));
    // Closing sets the form's field to null, so the handle is kept here to show afterwards that it
    // can no longer be unhooked.
    const HHOOK hook = form->MouseHook;
    ASSERT_NE(hook, nullptr);
    form->PaginaWeb = "chapters/two.htm";
    form->PaginaTemporal = c.temporal;

    form->Close();
    EXPECT_TRUE(Closed());
    if (c.message) {
      ASSERT_EQ(recorder.boxes.size(), 1u);
      EXPECT_EQ(recorder.boxes[0].text, c.text);
      EXPECT_EQ(recorder.boxes[0].caption, "My Book");
      EXPECT_EQ(recorder.boxes[0].icon, QMessageBox::Information);
    } else {
      EXPECT_TRUE(recorder.boxes.empty());
    }
    EXPECT_EQ(Registered("LastPage"), c.lastPage);
    EXPECT_EQ(form->MouseHook, nullptr);
    EXPECT_FALSE(UnhookWindowsHookEx(hook));  // already gone
    EXPECT_EQ(form->Config->Count(), 0);
    EXPECT_EQ(form->PageList->Count(), 0);
    EXPECT_FALSE(com::FindNameSpace(u"Lumivex"));
  }
}

TEST_F(CloseWindow, TheHotKeyClosesButNeverStartsASecondQueryOrClose) {
  auto s = CompleteSettings();
  StartShown(s);
  PostHotKey(form);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Closed(); }));

  TearDown();
  s["ONCLOSEPASSWORDSHOW"] = "true";
  s["ONCLOSEPASSWORD"] = "open";
  s["ONCLOSEMESSAGESHOW"] = "true";
  s["ONCLOSEMESSAGE"] = "Bye";
  StartShown(s);
  // No count can be -1, so a callback that never ran is noticed.
  int dialogsMeanwhile = -1;
  recorder.onDialog = [&](QWidget* w) {
    PostHotKey(form);  // Esc pressed while the dialog is open
    Settle();
    dialogsMeanwhile = OpenDialogs();
    // A second dialog, should one open, is cancelled at once and shows up in the count instead of
    // holding up the test.
    recorder.onDialog = [](QWidget* again) { testsupport::ClickButton(again, "Cancel"); };
    Type(w, "open");
    Finish(w, End::Ok);
  };
  recorder.onBox = [&](QMessageBox*) {  // and again while the close message is shown
    PostHotKey(form);
    Settle();
  };
  form->Close();
  EXPECT_EQ(dialogsMeanwhile, 1);
  // Gives hot key messages still in the queue time to start another close before the counts are
  // read.
  Settle();
  EXPECT_TRUE(Closed());
  EXPECT_EQ(recorder.dialogs, 1);
  EXPECT_EQ(recorder.boxes.size(), 1u);
}

TEST_F(CloseWindow, ExitPasswordDialogLayout) {
  Start(CompleteSettings());
  TExitPasswordDialog dialog(Application);
  dialog.Show();
  EXPECT_EQ(dialog.ClientWidth(), 329);
  EXPECT_EQ(dialog.ClientHeight(), 217);
  EXPECT_EQ(dialog.Font->Name(), "Tahoma");
  EXPECT_EQ(dialog.Font->Size(), 8);
  EXPECT_EQ(dialog.LabelPassword->Widget()->font().family(), "Tahoma");
  EXPECT_EQ(dialog.LabelPassword->Widget()->font().pointSize(), 8);
  const QRect screen = dialog.Window()->screen()->availableGeometry();
  // Centres are whole pixels, so a small rounding difference is allowed: one pixel off in both
  // directions gives 2 and passes.
  EXPECT_LE((dialog.Window()->geometry().center() - screen.center()).manhattanLength(), 2);

  struct Place {
    TControl* control;
    int left, top, width, height;
  } places[] = {
      {dialog.LabelMessage, 16, 16, 297, 26},   {dialog.EditPassword, 88, 96, 217, 21},
      {dialog.ButtonOK, 152, 176, 75, 30},      {dialog.ButtonCancel, 232, 176, 83, 30},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.control->Name);
    EXPECT_EQ(p.control->Left(), p.left);
    EXPECT_EQ(p.control->Top(), p.top);
    EXPECT_EQ(p.control->Width(), p.width);
    EXPECT_EQ(p.control->Height(), p.height);
  }
  EXPECT_EQ(dialog.LabelPassword->Left(), 24);
  EXPECT_EQ(dialog.LabelPassword->Top(), 99);
  EXPECT_EQ(dialog.LabelMessage->Caption(), u"Enter allowed exit password:");
  EXPECT_EQ(dialog.LabelMessage->Alignment(), taCenter);
  EXPECT_TRUE(dialog.LabelMessage->WordWrap());
  EXPECT_EQ(dialog.LabelPassword->Caption(), u"Password:");
  EXPECT_EQ(dialog.ButtonOK->Caption(), u"&OK");
  EXPECT_EQ(dialog.ButtonCancel->Caption(), u"&Cancel");

  TeTitleBar* bar = dialog.Window()->titleBar;
  EXPECT_TRUE(bar->isVisible() && bar->close->isVisible());
  EXPECT_FALSE(bar->minimize->isVisible() || bar->maximize->isVisible() || bar->systemMenu->isVisible());
  EXPECT_FALSE(dialog.TemaForm->Dragging.Sizeable());
  EXPECT_FALSE(dialog.Window()->sizeable);
  dialog.Hide();
}
