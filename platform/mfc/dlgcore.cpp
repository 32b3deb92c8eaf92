// Dialogs: the dialog manager's window over a dialog template, dialog units, the controls,
// and the data exchange between controls and members.
#include "afxwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVariant>

#include "afxres.h"
#include "afxwin_p.h"
#include "platform/win/codepage.h"

using namespace afximpl;

namespace {

// Rounds to the nearest whole number, halves away from zero: half the divisor is added with the
// sign of a before the division cuts off. For 5, 6 and 4 that is (30 + 2) / 4 = 8, and for -5 it
// is -8. b and c are expected to be positive.
int MulDiv(int a, int b, int c) { return int((long long)a * b + (a >= 0 ? c / 2 : -c / 2)) / c; }

// The kind of a control, as WM_CTLCOLORxxx knows it.
UINT CtlColorMessageOf(QWidget* w) {
  if (qobject_cast<QLineEdit*>(w)) return WM_CTLCOLOREDIT;
  if (qobject_cast<QPushButton*>(w)) return WM_CTLCOLORBTN;
  return WM_CTLCOLORSTATIC;
}

}  // namespace

// The direction travels in the exchange object: TRUE reads the controls into the members, FALSE
// writes the members out. A failed exchange arrives here as a CUserException and becomes FALSE;
// the exchanges made before it stay done. Other exceptions pass through.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// Fail throws, so the line after the check only runs with a control that was found. A missing
// dialog counts as a missing control.
HWND CDataExchange::PrepareCtrl(int id) {
  CWnd* c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  if (!c) Fail();
  return c->m_hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int id) { return PrepareCtrl(id); }

void CDataExchange::Fail() { AfxThrowUserException(); }

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  CWnd* c = CWnd::FromHandle(dx->PrepareEditCtrl(id));
  if (!c) dx->Fail();
  if (dx->m_bSaveAndValidate) c->GetWindowText(value);
  else c->SetWindowText(value);
}

// ----- dialogs -----

namespace {

// The Qt window of a dialog: it hands paint, close and the dialog manager's keys to the
// dialog's message handling.
class DialogWindow : public QDialog {
 public:
  DialogWindow(CDialog* dlg, QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags), dlg_(dlg) {}
  void Detach() { dlg_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!dlg_) return QDialog::paintEvent(e);
    CDC dc;
    // The background: WM_CTLCOLORDLG's brush erases it.
    auto brush = reinterpret_cast<HBRUSH>(
        AfxWindowAccess::Send(dlg_, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                              reinterpret_cast<LPARAM>(static_cast<QWidget*>(this))));
    // The painter is confined to this block because Qt allows one active painter per widget, and
    // the WM_PAINT handler below may need its own.
    if (brush) {
      QPainter p(this);
      p.fillRect(rect(), ColorOf(brush->color));
    }
    ApplyControlColors(dc);
    // The previous painting widget is put back afterwards, so a paint that runs inside another one
    // does not leave the outer one with the wrong target.
    QWidget* outer = g_paintingWidget;
    g_paintingWidget = this;
    AfxWindowAccess::Send(dlg_, WM_PAINT);
    g_paintingWidget = outer;
  }

  // Qt must not close the window by itself: the event is refused, and the dialog's own message
  // handling decides whether the dialog ends.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (dlg_) AfxWindowAccess::Send(dlg_, WM_SYSCOMMAND, SC_CLOSE);
  }

  // Unhandled keys go to QWidget and not to QDialog, whose own handling of Escape and Enter would
  // end the dialog or click a button without the messages sent here. Shift and the keypad flag are
  // not tested, so Enter on the keypad works as well.
  void keyPressEvent(QKeyEvent* e) override {
    if (!dlg_ || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
      return QWidget::keyPressEvent(e);
    switch (e->key()) {
      case Qt::Key_Escape:
        AfxWindowAccess::Send(dlg_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        // The focused push button, else the default push button, else IDOK.
        if (auto b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled()) {
          b->click();
          return;
        }
        // A visible default button that is disabled still swallows Enter, so IDOK is not sent
        // behind its back; a hidden one is passed over.
        for (QPushButton* b : findChildren<QPushButton*>()) {
          if (b->isDefault() && b->isVisible()) {
            if (b->isEnabled()) b->click();
            return;
          }
        }
        AfxWindowAccess::Send(dlg_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
        return;
      }
      case Qt::Key_F1: {
        CWnd* ctl = CWnd::FromHandle(focusWidget());
        // The structure lives on the stack for the length of this call, so a WM_HELP handler must
        // not keep its address. Without a focused control the id is 0.
        HELPINFO info{sizeof(HELPINFO), 1, ctl ? ctl->GetDlgCtrlID() : 0, focusWidget(), 0, {0, 0}};
        AfxWindowAccess::Send(dlg_, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        return;
      }
      default:
        QWidget::keyPressEvent(e);
    }
  }

 private:
  // Each control's WM_CTLCOLORxxx brush becomes its background.
  void ApplyControlColors(CDC& dc) {
    for (auto& c : AfxWindowAccess::Children(dlg_)) {
      QWidget* w = c->m_hWnd;
      UINT msg = CtlColorMessageOf(w);
      auto brush = reinterpret_cast<HBRUSH>(AfxWindowAccess::Send(
          dlg_, msg, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), reinterpret_cast<LPARAM>(w)));
      if (!brush || msg == WM_CTLCOLORBTN) continue;  // a push button paints its own face
      QPalette::ColorRole role = msg == WM_CTLCOLOREDIT ? QPalette::Base : QPalette::Window;
      QColor color = ColorOf(brush->color);
      // Setting a palette asks for another repaint, and this runs during painting: without this
      // test for an unchanged colour the dialog would repaint endlessly.
      if (w->palette().color(role) == color && (role == QPalette::Base || w->autoFillBackground())) continue;
      QPalette pal = w->palette();
      pal.setColor(role, color);
      w->setPalette(pal);
      if (role == QPalette::Window) w->setAutoFillBackground(true);
    }
  }

  CDialog* dlg_;
};

// Turns template units into pixels: a horizontal unit is a quarter of baseX, a vertical one an
// eighth of baseY. With a base of 7 by 15, X(50) is 352 / 4 = 88 and Y(14) is 214 / 8 = 26.
struct DialogUnits {
  int baseX, baseY;
  int X(int x) const { return MulDiv(x, baseX, 4); }
  int Y(int y) const { return MulDiv(y, baseY, 8); }
};

// The dialog base units of a font: its average character width and its height.
DialogUnits UnitsOf(const QFont& font) {
  QFontMetrics fm(font);
  int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The sample has 52 letters, so the width divided by 26 is twice the average, and adding 1
  // before halving rounds it. A width of 338 gives 13, then 14 / 2 = 7.
  return {(cx / 26 + 1) / 2, fm.height()};
}

// Class names are compared without regard to case, and a class that is neither EDIT nor BUTTON
// becomes a label. The parent owns the widget returned.
QWidget* MakeControl(const afxres::DialogItem& item, QWidget* parent) {
  QString cls = QString::fromLatin1(item.className).toUpper();
  QString text = win::AnsiToQString(item.text ? item.text : "");
  QWidget* w;
  if (cls == "EDIT") {
    auto e = new QLineEdit(parent);
    e->setText(text);
    e->setFrame(item.style & WS_BORDER);
    if (item.style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    e->setReadOnly(item.style & ES_READONLY);
    w = e;
  } else if (cls == "BUTTON") {
    auto b = new QPushButton(text, parent);
    // In a dialog Qt makes push buttons auto-default, which moves the default to the focused one;
    // switched off, the template alone names the button that Enter looks for.
    b->setAutoDefault(false);
    b->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    w = b;
  } else {
    auto l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    // The label kinds are values held in the low bits and not separate flags, so they are masked
    // out and compared whole.
    DWORD ss = item.style & 0x1F;
    Qt::Alignment h = ss == SS_CENTER ? Qt::AlignHCenter : ss == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    l->setAlignment(h | Qt::AlignTop);
    l->setWordWrap(ss != SS_LEFTNOWORDWRAP);
    l->setContentsMargins(0, 0, 0, 0);
    w = l;
  }
  if (qobject_cast<QLabel*>(w)) w->setFocusPolicy(Qt::NoFocus);
  else w->setFocusPolicy(item.style & WS_TABSTOP ? Qt::StrongFocus : Qt::ClickFocus);
  if (item.style & WS_DISABLED) w->setEnabled(false);
  // An explicit hide is remembered by Qt, so the control stays hidden when the dialog is shown;
  // the others appear along with it.
  if (!(item.style & WS_VISIBLE)) w->hide();
  return w;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
}

// Builds the window and its controls, sends WM_INITDIALOG, runs the modal loop and destroys the
// window again before returning. The answer is what EndDialog stored, or -1 when there is no
// template, no Qt application or the dialog is already open.
INT_PTR CDialog::DoModal() {
  const afxres::DialogTemplate* t = afxres::FindDialog(m_nIDTemplate);
  if (!t || m_hWnd || !qApp) return -1;
  // The owner: the parent given, else the main window unless that is this dialog.
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!owner && AfxGetMainWnd() != this && AfxGetMainWnd()) owner = AfxGetMainWnd()->m_hWnd;

  Qt::WindowFlags flags = ((t->exStyle & WS_EX_APPWINDOW) || !owner ? Qt::Window : Qt::Dialog) |
                          Qt::CustomizeWindowHint;
  // WS_CAPTION is made of two bits, one of which is WS_BORDER, so the whole value must match or a
  // plain border would bring a title bar.
  if ((t->style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (t->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (t->style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (t->style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  auto w = new DialogWindow(this, owner, flags);
  w->setWindowTitle(win::AnsiToQString(t->caption ? t->caption : ""));
  if ((t->style & DS_SETFONT) && t->typeface) w->setFont(QFont(QString::fromLatin1(t->typeface), t->pointSize));
  // The units are measured after the template's font is set, since all sizes and positions below
  // scale with it.
  DialogUnits du = UnitsOf(w->font());
  if (t->style & WS_THICKFRAME) w->resize(du.X(t->cx), du.Y(t->cy));
  else w->setFixedSize(du.X(t->cx), du.Y(t->cy));
  // The cast to CWnd comes before the one to a number, so that turning the number back into a CWnd
  // pointer gives the right address.
  w->setProperty(kCWndProperty, QVariant::fromValue(quintptr(static_cast<CWnd*>(this))));
  m_hWnd = w;
  AfxWindowAccess::SetOwns(this);
  QWidget* firstTabStop = nullptr;
  for (const afxres::DialogItem& item : t->items) {
    QWidget* c = MakeControl(item, w);
    c->setGeometry(du.X(item.x), du.Y(item.y), du.X(item.cx), du.Y(item.cy));
    auto ctl = std::make_unique<CWnd>();
    ctl->m_hWnd = c;
    AfxWindowAccess::SetId(ctl.get(), item.id);
    c->setProperty(kCWndProperty, QVariant::fromValue(quintptr(ctl.get())));
    m_children.push_back(std::move(ctl));
    if (auto b = qobject_cast<QPushButton*>(c)) {
      int id = item.id;
      // The dialog window is the connection's context, so the connection ends with it. The click
      // takes the same WM_COMMAND path as the keys.
      QObject::connect(b, &QPushButton::clicked, w, [this, id, b] {
        if (m_hWnd) SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(b));
      });
    }
    // The dialog manager starts at the first tab stop that is visible and enabled.
    if (!firstTabStop && (item.style & WS_TABSTOP) && (item.style & WS_VISIBLE) && !(item.style & WS_DISABLED))
      firstTabStop = c;
  }

  // Both are reset before WM_INITDIALOG, because its handler may already call EndDialog; the loop
  // is then skipped. The -1 remains the answer if the loop ends without EndDialog.
  m_bEnded = false;
  m_nModalResult = -1;
  // A zero answer means the handler has placed the focus itself. The window is tested again
  // because the handler may have destroyed it.
  if (SendMessage(WM_INITDIALOG) && firstTabStop && m_hWnd) firstTabStop->setFocus(Qt::OtherFocusReason);
  // The session's end is taken last in this test, so a dialog that is not the main window leaves
  // it pending for the one that is.
  if (m_hWnd && AfxGetMainWnd() == this && TakeSessionEnd()) SendMessage(WM_CLOSE);
  if (!m_bEnded && m_hWnd) static_cast<QDialog*>(m_hWnd)->exec();
  INT_PTR result = m_nModalResult;
  if (m_hWnd) {  // the modal loop is over, so the window can go at once
    QWidget* window = m_hWnd;
    // Detached first, so that events arriving during the teardown no longer reach the dialog.
    // Ownership is given up before DestroyWindow because the widget is deleted here, and its
    // controls go with it.
    static_cast<DialogWindow*>(window)->Detach();
    m_bOwnsWindow = false;
    DestroyWindow();
    delete window;
  }
  return result;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_INITDIALOG) {
    *result = OnInitDialog();
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {  // the dialog manager turns the close box into IDCANCEL
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

// The controls exist by now, so the members can be written to them. TRUE lets DoModal focus the
// first tab stop.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// The result is stored before done, which ends the loop and lets DoModal read it. The window
// object itself stays until DoModal deletes it.
void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_bEnded = true;
  if (auto d = qobject_cast<QDialog*>(m_hWnd)) d->done(result);
}

// When validation fails the dialog stays open, and the user can correct the input.
void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

// No data is read back, so the members keep the values they had.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }
