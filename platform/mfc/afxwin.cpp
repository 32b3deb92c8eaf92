#include "afxwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVariant>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "afxres.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

struct HICON__ {
  QIcon icon;
};

struct HDC__ {
  QPainter* painter = nullptr;
  CDC* owner = nullptr;
};

namespace {

CWinApp* g_app = nullptr;
QWidget* g_paintingWidget = nullptr;  // the window inside its WM_PAINT
bool g_inRun = false;
bool g_quitPosted = false;
int g_quitCode = 0;

constexpr const char* kCWndProperty = "afx_cwnd";

QColor ColorOf(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

char* Dup(const char* s) { return s ? strdup(s) : nullptr; }
void Free(LPCTSTR& s) {
  std::free(const_cast<char*>(s));
  s = nullptr;
}

int MulDiv(int a, int b, int c) { return int((long long)a * b + (a >= 0 ? c / 2 : -c / 2)) / c; }

// The kind of a control, as WM_CTLCOLORxxx knows it.
UINT CtlColorMessageOf(QWidget* w) {
  if (qobject_cast<QLineEdit*>(w)) return WM_CTLCOLOREDIT;
  if (qobject_cast<QPushButton*>(w)) return WM_CTLCOLORBTN;
  return WM_CTLCOLORSTATIC;
}

}  // namespace

// What the windows' Qt side needs of the protected parts of CWnd.
struct AfxWindowAccess {
  static LRESULT Send(CWnd* w, UINT m, WPARAM wp = 0, LPARAM lp = 0) { return w->WindowProc(m, wp, lp); }
  static std::vector<std::unique_ptr<CWnd>>& Children(CWnd* w) { return w->m_children; }
  static void SetId(CWnd* w, int id) { w->m_nID = id; }
  static void SetOwns(CWnd* w) { w->m_bOwnsWindow = true; }
  static bool Busy(CWnd* w) { return !w->m_messages.empty(); }
};

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON: case SM_CYICON: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    default: return 0;
  }
}

// ----- message maps -----

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT id, int code) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage == WM_COMMAND && e->nSig == AfxSigCmd_v && UINT(code) == e->nCode &&
          id >= e->nID && id <= e->nLastID) {
        (this->*(e->pfn))();
        return TRUE;
      }
    }
  }
  return FALSE;
}

// ----- graphics -----

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  if (m_hObject) return FALSE;
  m_hObject = std::make_unique<HBRUSH__>(HBRUSH__{color});
  return TRUE;
}

BOOL CBrush::DeleteObject() {
  if (!m_hObject) return FALSE;
  m_hObject.reset();
  return TRUE;
}

CDC::CDC() : m_hDC(new HDC__) { m_hDC->owner = this; }

CDC::~CDC() { delete m_hDC; }

CDC* CDC::FromHandle(HDC dc) { return dc ? dc->owner : nullptr; }

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  if (!icon || !m_hDC->painter) return FALSE;
  int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  m_hDC->painter->drawPixmap(x, y, icon->icon.pixmap(QSize(cx, cy)));
  return TRUE;
}

void CDC::FillSolidRect(const RECT* r, COLORREF color) {
  if (r && m_hDC->painter)
    m_hDC->painter->fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top), ColorOf(color));
}

CPaintDC::CPaintDC(CWnd* wnd) {
  // Painting is possible only while the window handles its WM_PAINT.
  if (wnd && wnd->m_hWnd && wnd->m_hWnd == g_paintingWidget) m_hDC->painter = new QPainter(wnd->m_hWnd);
}

CPaintDC::~CPaintDC() { delete m_hDC->painter; }

// ----- CWnd -----

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (g_app && g_app->m_pMainWnd == this) g_app->m_pMainWnd = nullptr;
  if (m_hWnd) DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  return reinterpret_cast<CWnd*>(hwnd->property(kCWndProperty).value<quintptr>());
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  m_messages.push_back({message, wParam, lParam});
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  m_messages.pop_back();
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 0;
    return TRUE;
  }
  UINT ctlColor = 0;
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    ctlColor = message - WM_CTLCOLORMSGBOX;
    message = WM_CTLCOLOR;
  }
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage != message || e->nSig == AfxSigCmd_v) continue;
      switch (e->nSig) {
        case AfxSig_vv:
          (this->*std::bit_cast<void (CWnd::*)()>(e->pfn))();
          *result = 0;
          return TRUE;
        case AfxSig_vwl:
          (this->*std::bit_cast<void (CWnd::*)(UINT, LPARAM)>(e->pfn))(UINT(wParam), lParam);
          *result = 0;
          return TRUE;
        case AfxSig_hv:
          *result = reinterpret_cast<LRESULT>((this->*std::bit_cast<HCURSOR (CWnd::*)()>(e->pfn))());
          return TRUE;
        case AfxSig_hDWw: {
          auto fn = std::bit_cast<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(e->pfn);
          *result = reinterpret_cast<LRESULT>((this->*fn)(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),
                                                          FromHandle(reinterpret_cast<HWND>(lParam)), ctlColor));
          return TRUE;
        }
        case AfxSig_bHELPINFO:
          *result = (this->*std::bit_cast<BOOL (CWnd::*)(HELPINFO*)>(e->pfn))(reinterpret_cast<HELPINFO*>(lParam));
          return TRUE;
        default:
          break;
      }
    }
  }
  return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: return SendMessage(WM_CLOSE);
        case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(SW_RESTORE); return 0;
        default: return 0;  // moving and sizing are the window manager's
      }
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_SETICON: {
      int which = wParam == ICON_BIG ? 1 : 0;
      HICON old = m_icons[which];
      m_icons[which] = reinterpret_cast<HICON>(lParam);
      if (m_hWnd) {
        HICON shown = m_icons[1] ? m_icons[1] : m_icons[0];
        m_hWnd->setWindowIcon(shown ? shown->icon : QIcon());
      }
      return reinterpret_cast<LRESULT>(old);
    }
    default:
      (void)lParam;
      return 0;
  }
}

LRESULT CWnd::Default() {
  if (m_messages.empty()) return 0;
  Message m = m_messages.back();
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

void CWnd::OnPaint() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return BOOL(Default()); }

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND w = m_hWnd;
  if (g_app && g_app->m_pMainWnd == this) {
    g_app->m_pMainWnd = nullptr;
    AfxPostQuitMessage(0);
  }
  m_children.clear();
  w->setProperty(kCWndProperty, QVariant());
  m_hWnd = nullptr;
  if (m_bOwnsWindow) {
    m_bOwnsWindow = false;
    w->hide();
    w->deleteLater();  // it may be inside one of its own events
  }
  return TRUE;
}

BOOL CWnd::IsIconic() const { return m_hWnd && m_hWnd->isMinimized(); }
BOOL CWnd::IsWindowVisible() const { return m_hWnd && m_hWnd->isVisible(); }

BOOL CWnd::ShowWindow(int cmd) {
  if (!m_hWnd) return FALSE;
  BOOL was = m_hWnd->isVisible();
  switch (cmd) {
    case SW_HIDE: m_hWnd->hide(); break;
    case SW_MINIMIZE: case SW_SHOWMINIMIZED: m_hWnd->showMinimized(); break;
    case SW_MAXIMIZE: m_hWnd->showMaximized(); break;
    case SW_RESTORE: case SW_SHOWNORMAL: m_hWnd->showNormal(); break;
    default: m_hWnd->show(); break;
  }
  return was;
}

void CWnd::UpdateWindow() {
  if (m_hWnd) m_hWnd->repaint();
}

void CWnd::Invalidate(BOOL) {
  if (m_hWnd) m_hWnd->update();
}

BOOL CWnd::EnableWindow(BOOL enable) {
  if (!m_hWnd) return FALSE;
  BOOL wasDisabled = !m_hWnd->isEnabled();
  m_hWnd->setEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && m_hWnd->isEnabled(); }

void CWnd::GetClientRect(LPRECT rect) const {
  if (!rect) return;
  *rect = RECT{0, 0, m_hWnd ? m_hWnd->width() : 0, m_hWnd ? m_hWnd->height() : 0};
}

void CWnd::SetWindowText(LPCTSTR text) {
  if (!m_hWnd) return;
  QString t = win::AnsiToQString(text ? text : "");
  if (auto e = qobject_cast<QLineEdit*>(m_hWnd)) e->setText(t);
  else if (auto l = qobject_cast<QLabel*>(m_hWnd)) l->setText(t);
  else if (auto b = qobject_cast<QPushButton*>(m_hWnd)) b->setText(t);
  else m_hWnd->setWindowTitle(t);
}

void CWnd::GetWindowText(CString& text) const {
  QString t;
  if (!m_hWnd) t = QString();
  else if (auto e = qobject_cast<QLineEdit*>(m_hWnd)) t = e->text();
  else if (auto l = qobject_cast<QLabel*>(m_hWnd)) t = l->text();
  else if (auto b = qobject_cast<QPushButton*>(m_hWnd)) t = b->text();
  else t = m_hWnd->windowTitle();
  text = win::QStringToAnsi(t).c_str();
}

int CWnd::GetWindowTextLength() const {
  CString t;
  GetWindowText(t);
  return t.GetLength();
}

CWnd* CWnd::GetDlgItem(int id) const {
  for (const auto& c : m_children)
    if (c->m_nID == id) return c.get();
  return nullptr;
}

CWnd* CWnd::SetFocus() {
  CWnd* old = FromHandle(QApplication::focusWidget());
  if (m_hWnd) m_hWnd->setFocus(Qt::OtherFocusReason);
  return old;
}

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
    if (brush) {
      QPainter p(this);
      p.fillRect(rect(), ColorOf(brush->color));
    }
    ApplyControlColors(dc);
    QWidget* outer = g_paintingWidget;
    g_paintingWidget = this;
    AfxWindowAccess::Send(dlg_, WM_PAINT);
    g_paintingWidget = outer;
  }

  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (dlg_) AfxWindowAccess::Send(dlg_, WM_SYSCOMMAND, SC_CLOSE);
  }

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
      if (w->palette().color(role) == color && (role == QPalette::Base || w->autoFillBackground())) continue;
      QPalette pal = w->palette();
      pal.setColor(role, color);
      w->setPalette(pal);
      if (role == QPalette::Window) w->setAutoFillBackground(true);
    }
  }

  CDialog* dlg_;
};

struct DialogUnits {
  int baseX, baseY;
  int X(int x) const { return MulDiv(x, baseX, 4); }
  int Y(int y) const { return MulDiv(y, baseY, 8); }
};

// The dialog base units of a font: its average character width and its height.
DialogUnits UnitsOf(const QFont& font) {
  QFontMetrics fm(font);
  int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(cx / 26 + 1) / 2, fm.height()};
}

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
    b->setAutoDefault(false);
    b->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    w = b;
  } else {
    auto l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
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

INT_PTR CDialog::DoModal() {
  const afxres::DialogTemplate* t = afxres::FindDialog(m_nIDTemplate);
  if (!t || m_hWnd || !qApp) return -1;
  // The owner: the parent given, else the main window unless that is this dialog.
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!owner && AfxGetMainWnd() != this && AfxGetMainWnd()) owner = AfxGetMainWnd()->m_hWnd;

  Qt::WindowFlags flags = ((t->exStyle & WS_EX_APPWINDOW) || !owner ? Qt::Window : Qt::Dialog) |
                          Qt::CustomizeWindowHint;
  if ((t->style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (t->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (t->style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (t->style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  auto w = new DialogWindow(this, owner, flags);
  w->setWindowTitle(win::AnsiToQString(t->caption ? t->caption : ""));
  if ((t->style & DS_SETFONT) && t->typeface) w->setFont(QFont(QString::fromLatin1(t->typeface), t->pointSize));
  DialogUnits du = UnitsOf(w->font());
  if (t->style & WS_THICKFRAME) w->resize(du.X(t->cx), du.Y(t->cy));
  else w->setFixedSize(du.X(t->cx), du.Y(t->cy));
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
      QObject::connect(b, &QPushButton::clicked, w, [this, id, b] {
        if (m_hWnd) SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(b));
      });
    }
    // The dialog manager starts at the first tab stop that is visible and enabled.
    if (!firstTabStop && (item.style & WS_TABSTOP) && (item.style & WS_VISIBLE) && !(item.style & WS_DISABLED))
      firstTabStop = c;
  }

  m_bEnded = false;
  m_nModalResult = -1;
  if (SendMessage(WM_INITDIALOG) && firstTabStop && m_hWnd) firstTabStop->setFocus(Qt::OtherFocusReason);
  if (!m_bEnded && m_hWnd) static_cast<QDialog*>(m_hWnd)->exec();
  INT_PTR result = m_nModalResult;
  if (m_hWnd) {  // the modal loop is over, so the window can go at once
    QWidget* window = m_hWnd;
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

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_bEnded = true;
  if (auto d = qobject_cast<QDialog*>(m_hWnd)) d->done(result);
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// ----- the application -----

BOOL CWinThread::InitInstance() { return TRUE; }

int CWinThread::Run() {
  if (!g_quitPosted && qApp) {
    g_inRun = true;
    m_nExitCode = QCoreApplication::exec();
    g_inRun = false;
  } else {
    m_nExitCode = g_quitCode;
  }
  return ExitInstance();
}

int CWinThread::ExitInstance() { return m_nExitCode; }

void AfxPostQuitMessage(int exitCode) {
  g_quitPosted = true;
  g_quitCode = exitCode;
  if (g_inRun) QCoreApplication::exit(exitCode);
}

namespace {

std::string ProgramPath() {
  std::string path = win::ModuleFileName();
  return path.empty() ? std::string("program") : path;
}

}  // namespace

// The executable suffix is empty here, so the whole file name is the executable name: a dot
// in it is part of the name ("Book-1.0" stays "Book-1.0").
CWinApp::CWinApp(LPCTSTR appName) {
  g_app = this;
  std::string path = ProgramPath();
  m_pszExeName = Dup(path.substr(path.rfind('/') + 1).c_str());
  m_pszHelpFilePath = Dup((path + ".HLP").c_str());
  m_pszAppName = Dup(appName ? appName : m_pszExeName);
}

CWinApp::~CWinApp() {
  Free(m_pszAppName);
  Free(m_pszExeName);
  Free(m_pszHelpFilePath);
  Free(m_pszRegistryKey);
  Free(m_pszProfileName);
  if (g_app == this) g_app = nullptr;
}

void CWinApp::SetRegistryKey(LPCTSTR key) {
  Free(m_pszRegistryKey);
  m_pszRegistryKey = Dup(key);
  Free(m_pszProfileName);
  m_pszProfileName = Dup(m_pszAppName);
}

HICON CWinApp::LoadIcon(UINT id) const {
  // Resource icons are shared and live as long as the program.
  static std::map<UINT, HICON> loaded;
  auto it = loaded.find(id);
  if (it != loaded.end()) return it->second;
  const char* file = afxres::FindIconFile(id);
  if (!file) return nullptr;
  QIcon icon(QString::fromUtf8(file));
  if (icon.isNull()) return nullptr;
  return loaded[id] = new HICON__{icon};
}

int CWinApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT) {
  if ((type & MB_ICONMASK) == 0) {
    switch (type & MB_TYPEMASK) {
      case MB_OK: case MB_OKCANCEL: type |= MB_ICONEXCLAMATION; break;
      case MB_YESNO: case MB_YESNOCANCEL: type |= MB_ICONQUESTION; break;
      default: break;
    }
  }
  // Owned by the main window, or by the modal window that is open over it.
  HWND owner = QApplication::activeModalWidget();
  if (!owner && m_pMainWnd) owner = m_pMainWnd->m_hWnd;
  return MessageBoxA(owner, prompt, m_pszAppName, type);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId) {
  if (g_app) return g_app->DoMessageBox(text, type, helpId);
  return MessageBoxA(QApplication::activeModalWidget(), text, nullptr, type);
}

int AfxWinMain(int argc, char** argv) {
  static int s_argc;
  static char** s_argv;
  std::unique_ptr<QApplication> app;
  if (!qApp) {
    s_argc = argc;
    s_argv = argv;
    app = std::make_unique<QApplication>(s_argc, s_argv);
    win::InitAnsiCodePage();
  }
  // The framework ends the program when the main window goes, not when the last window does.
  QApplication::setQuitOnLastWindowClosed(false);
  CWinApp* theApp = AfxGetApp();
  if (!theApp) return -1;
  if (const afxres::VersionInfo* v = afxres::FindVersion(VS_VERSION_INFO)) {
    for (const auto& [name, value] : v->strings)
      if (name == "ProductVersion") QCoreApplication::setApplicationVersion(QString::fromStdString(value));
  }
  if (!theApp->InitInstance()) {
    if (theApp->m_pMainWnd) theApp->m_pMainWnd->DestroyWindow();
    return theApp->ExitInstance();
  }
  return theApp->Run();
}

// ----- the per-user profile in the registry -----

namespace {

// HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>.
std::string SectionKey(const CWinApp& app, LPCTSTR section) {
  return std::string("Software\\") + app.m_pszRegistryKey + "\\" + (app.m_pszProfileName ? app.m_pszProfileName : "") +
         "\\" + (section ? section : "");
}

}  // namespace

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
  if (!m_pszRegistryKey) return UINT(defaultValue);  // the settings file of older programs is not kept here
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(*this, section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return UINT(defaultValue);
  DWORD type = 0, value = 0, size = sizeof value;
  LONG rc = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? UINT(value) : UINT(defaultValue);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  if (!m_pszRegistryKey) return FALSE;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey(*this, section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return FALSE;
  DWORD data = DWORD(value);
  LONG rc = RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}
