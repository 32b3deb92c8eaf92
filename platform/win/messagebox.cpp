/*
 * Shows a Windows message box as a QMessageBox and answers the result code of the button that
 * closed it. The masked parts of the type choose the buttons, the icon and the default button.
 * MessageBoxA keeps its own list of button and code pairs, because a role cannot identify a
 * button: Retry and Ignore share one. The call blocks in exec() until the box closes, then looks
 * the clicked button up in that list.
 */
#include "messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

#include "codepage.h"

namespace {

struct Button {
  const char* text;
  int result;
  QMessageBox::ButtonRole role;
};

// The order of each list counts: the default button is picked by its index here, and the copied
// text names the buttons in this order. An unknown type gets a single OK.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{"OK", IDOK, QMessageBox::AcceptRole}, {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
      return {{"&Abort", IDABORT, QMessageBox::RejectRole},
              {"&Retry", IDRETRY, QMessageBox::AcceptRole},
              {"&Ignore", IDIGNORE, QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
      return {{"&Yes", IDYES, QMessageBox::YesRole},
              {"&No", IDNO, QMessageBox::NoRole},
              {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
    case MB_YESNO:
      return {{"&Yes", IDYES, QMessageBox::YesRole}, {"&No", IDNO, QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
      return {{"&Retry", IDRETRY, QMessageBox::AcceptRole},
              {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
    default:
      return {{"OK", IDOK, QMessageBox::AcceptRole}};
  }
}

QMessageBox::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// Ctrl+C copies the box as text, as Windows' boxes do: its caption, its text and its
// buttons, each part closed by a line of dashes.
class Box : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  QStringList buttonTexts;  // in the box's order, without their '&'

 protected:
  // Keys other than the copy shortcut go on to QMessageBox, which keeps its own key handling.
  void keyPressEvent(QKeyEvent* e) override {
    if (!e->matches(QKeySequence::Copy)) return QMessageBox::keyPressEvent(e);
    const QString line = QStringLiteral("---------------------------\n");
    QString copy = line + windowTitle() + "\n" + line + text() + "\n" + line;
    for (const QString& b : buttonTexts) copy += b + "   ";
    QGuiApplication::clipboard()->setText(copy + "\n" + line);
    e->accept();
  }
};

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // Qt can make no widget without a QApplication, so the answer is 0, a code no button has.
  if (!qApp) return 0;
  Box box(owner);
  box.setWindowTitle(win::AnsiToQString(caption ? caption : "Error"));
  box.setText(win::AnsiToQString(text ? text : ""));
  // Without this Qt would guess the format, and text that looks like HTML would be shown as
  // markup.
  box.setTextFormat(Qt::PlainText);
  box.setIcon(IconOf(type));
  if (!owner) box.setWindowModality(Qt::ApplicationModal);
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  QAbstractButton* escape = nullptr;
  for (const Button& b : ButtonsOf(type)) {
    QPushButton* pb = box.addButton(QString::fromLatin1(b.text), b.role);
    box.buttonTexts << QString::fromLatin1(b.text).remove('&');
    buttons.emplace_back(pb, b.result);
    if (b.result == IDCANCEL) escape = pb;
  }
  // A box with OK alone has no IDCANCEL button, so OK takes that part and Esc answers IDOK.
  if ((type & MB_TYPEMASK) == MB_OK) escape = buttons.front().first;
  box.setEscapeButton(escape);
  // Yes/No and Abort/Retry/Ignore have no Cancel, so closing the window would have no code to
  // answer. The flag is changed before exec() because changing it hides a window already shown.
  if (!escape) box.setWindowFlag(Qt::WindowCloseButtonHint, false);
  // The default button's bits, shifted down, give an index from 0: MB_DEFBUTTON2 gives 1, the
  // second button. An index past the last button is ignored.
  size_t def = (type & MB_DEFMASK) >> 8;
  if (def < buttons.size()) box.setDefaultButton(static_cast<QPushButton*>(buttons[def].first));
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (auto& [b, result] : buttons)
    if (b == clicked) return result;
  return escape ? (escape == buttons.front().first && (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL)
                : 0;
}
