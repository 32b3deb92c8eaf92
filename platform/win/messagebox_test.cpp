/*
 * Tests MessageBoxA by acting on the box while it is open. The call blocks until the box closes,
 * so each test first gives WhenModal a callback that looks at the box and presses a button, and
 * only then makes the call. What the callback saw is kept in locals and checked after the call
 * returns, when the box itself is gone.
 */
#include "platform/win/messagebox.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "platform/testsupport/testsupport.h"

namespace {

struct Case {
  UINT type;
  const char* press;  // button text, or "" for Esc
  int result;
};

TEST(MessageBox, ButtonsAnswerTheirResultCodes) {
  const Case cases[] = {
      {MB_OK, "OK", IDOK},           {MB_OK, "", IDOK},
      {MB_OKCANCEL, "Cancel", IDCANCEL}, {MB_OKCANCEL, "", IDCANCEL},
      {MB_YESNO, "Yes", IDYES},      {MB_YESNO, "No", IDNO},
      {MB_YESNOCANCEL, "", IDCANCEL}, {MB_RETRYCANCEL, "Retry", IDRETRY},
      {MB_ABORTRETRYIGNORE, "Ignore", IDIGNORE},
  };
  for (const Case& c : cases) {
    std::string seen;
    testsupport::WhenModal([&](QWidget* w) {
      seen = testsupport::VisibleText(w);
      if (*c.press) {
        testsupport::ClickButton(w, c.press);
      } else {
        // Clicks the button that Esc stands for instead of sending the key. The cases with an
        // empty press have such a button, OK or Cancel, so the box does close.
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->escapeButton()) box->escapeButton()->click();
      }
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Some text", "Title", c.type | MB_ICONINFORMATION), c.result)
        << "type " << c.type << " press '" << c.press << "'";
    EXPECT_NE(seen.find("Some text"), std::string::npos);
  }
}

TEST(MessageBox, CaptionIconAndDefaultButton) {
  QString title;
  QMessageBox::Icon icon{};
  QString def;
  testsupport::WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    title = box->windowTitle();
    icon = box->icon();
    def = box->defaultButton() ? box->defaultButton()->text() : QString();
    testsupport::ClickButton(w, "No");
  });
  // The null caption has to become "Error", and MB_DEFBUTTON2 has to pick index 1 of Yes and No.
  // The button's text still has its '&'.
  EXPECT_EQ(MessageBoxA(nullptr, "Q?", nullptr, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(def, "&No");
}

TEST(MessageBox, CtrlCCopiesCaptionTextAndButtonsInTheirOrder) {
  const std::string line = "---------------------------\n";
  const struct {
    UINT type;
    const char* buttons;
  } cases[] = {{MB_YESNO, "Yes   No   "}, {MB_ABORTRETRYIGNORE, "Abort   Retry   Ignore   "}};
  for (const auto& c : cases) {
    // Emptied for each case, so that the text of the case before cannot pass for a new copy.
    QGuiApplication::clipboard()->clear();
    std::string copied;
    testsupport::WhenModal([&](QWidget* w) {
      // Sent to the focused child, as a real key would be; one it does not handle travels up to
      // the box.
      QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_C, Qt::ControlModifier);
      copied = QGuiApplication::clipboard()->text().toStdString();
      static_cast<QMessageBox*>(w)->buttons().front()->click();
    });
    MessageBoxA(nullptr, "First line\nsecond line", "Title", c.type | MB_ICONERROR);
    EXPECT_EQ(copied, line + "Title\n" + line + "First line\nsecond line\n" + line + c.buttons + "\n" + line);
  }
}

}  // namespace
