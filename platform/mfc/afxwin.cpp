// Message maps, windows, the little of the graphics device interface that dialogs use, and
// message boxes.
#include "afxwin.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVariant>

#include "afxwin_p.h"
#include "platform/win/codepage.h"
#include "platform/win/desktop.h"

using namespace afximpl;

// The widget whose WM_PAINT is being handled; CPaintDC creates a painter for this one alone.
QWidget* afximpl::g_paintingWidget = nullptr;

// ----- message maps -----

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root of each chain: a table with nothing but the end mark and no base map, which is where
  // the searches below stop.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches from the most derived class towards the base, so the first match wins and a derived
// entry hides a base one. The notification code must be equal and the id must lie within nID to
// nLastID; FALSE tells the caller that nobody took the command.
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
  // An existing brush is not replaced; DeleteObject has to come first.
  if (m_hObject) return FALSE;
  m_hObject = std::make_unique<HBRUSH__>(HBRUSH__{color});
  return TRUE;
}

BOOL CBrush::DeleteObject() {
  if (!m_hObject) return FALSE;
  m_hObject.reset();
  return TRUE;
}

// The handle points back to its object, which is how FromHandle finds it; the handle is valid only
// as long as the CDC lives.
CDC::CDC() : m_hDC(new HDC__) { m_hDC->owner = this; }

CDC::~CDC() { delete m_hDC; }

CDC* CDC::FromHandle(HDC dc) { return dc ? dc->owner : nullptr; }

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  // Without a painter, as outside WM_PAINT, nothing is drawn and the caller gets FALSE.
  if (!icon || !m_hDC->painter) return FALSE;
  int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  m_hDC->painter->drawPixmap(x, y, icon->icon.pixmap(QSize(cx, cy)));
  return TRUE;
}

void CDC::FillSolidRect(const RECT* r, COLORREF color) {
  // Right and bottom lie outside the rectangle: left 10 and right 30 fill 20 pixels.
  if (r && m_hDC->painter)
    m_hDC->painter->fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top), ColorOf(color));
}

CPaintDC::CPaintDC(CWnd* wnd) {
  // Painting is possible only while the window handles its WM_PAINT.
  if (wnd && wnd->m_hWnd && wnd->m_hWnd == g_paintingWidget) m_hDC->painter = new QPainter(wnd->m_hWnd);
}

// Runs before the base destructor, which deletes the structure holding the painter.
CPaintDC::~CPaintDC() { delete m_hDC->painter; }

// ----- CWnd -----

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // Cleared before DestroyWindow, which would otherwise take this for the main window and post the
  // quit message. Deleting the object thus does not end the program's loop, while closing the
  // window does.
  if (g_app && g_app->m_pMainWnd == this) g_app->m_pMainWnd = nullptr;
  if (m_hWnd) DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  // The widget carries the address of its CWnd as a property. A widget without it, or one already
  // detached by DestroyWindow, yields null.
  return reinterpret_cast<CWnd*>(hwnd->property(kCWndProperty).value<quintptr>());
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // A direct call, not a queue: the result is there on return, and it works even when the object
  // has no window.
  return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The stack lets Default find the message being handled. Sends can nest: SC_CLOSE sends WM_CLOSE
  // from within WM_SYSCOMMAND, and after the pop WM_SYSCOMMAND is on top again.
  m_messages.push_back({message, wParam, lParam});
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  m_messages.pop_back();
  return result;
}

// Returns FALSE when no entry takes the message, and WindowProc then falls back on DefWindowProc.
// Commands go their own way through OnCommand, since they are matched by id and code.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 0;
    return TRUE;
  }
  UINT ctlColor = 0;
  // The separate colour messages are folded into one WM_CTLCOLOR entry, and the distance from the
  // first becomes the control type: WM_CTLCOLORMSGBOX gives 0, WM_CTLCOLORSTATIC gives 6.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    ctlColor = message - WM_CTLCOLORMSGBOX;
    message = WM_CTLCOLOR;
  }
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage != message || e->nSig == AfxSigCmd_v) continue;
      // The map stores all handlers as one pointer type, and nSig records the real one. Each cast
      // must restore exactly the type the handler was declared with; a new signature needs its own
      // case here, or its entries are passed over.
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

// The low word is the command id, the high word the notification code.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command: 0xF063 is treated as 0xF060, SC_CLOSE.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: return SendMessage(WM_CLOSE);
        case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(SW_RESTORE); return 0;
        default: return 0;  // moving and sizing are the window manager's
      }
    case WM_CLOSE:
      // The default answer to a close is destruction; a class that wants to refuse must handle
      // WM_CLOSE itself.
      DestroyWindow();
      return 0;
    case WM_SETICON: {
      int which = wParam == ICON_BIG ? 1 : 0;
      HICON old = m_icons[which];
      // Stored even without a window. The big icon is preferred for display, the small one stands
      // in for it, and the sender gets the replaced icon back.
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

// Repeats the message now being handled with its original parameters, so changed handler arguments
// have no effect on it. Outside a message it returns 0.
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
  // The pointer goes first, then the quit message is posted, so the loop ends once the main window
  // is gone.
  if (g_app && g_app->m_pMainWnd == this) {
    g_app->m_pMainWnd = nullptr;
    AfxPostQuitMessage(0);
  }
  // The child objects go while the parent's widget still exists.
  m_children.clear();
  // The widget may live on until its deferred deletion; without the property FromHandle no longer
  // leads to this object.
  w->setProperty(kCWndProperty, QVariant());
  m_hWnd = nullptr;
  // A widget that the object does not own is only detached, and stays as it is.
  if (m_bOwnsWindow) {
    m_bOwnsWindow = false;
    w->hide();
    w->deleteLater();  // it may be inside one of its own events
  }
  return TRUE;
}

BOOL CWnd::IsIconic() const { return m_hWnd && m_hWnd->isMinimized(); }
BOOL CWnd::IsWindowVisible() const { return m_hWnd && m_hWnd->isVisible(); }

// Returns whether the window was visible before, not whether the call succeeded.
BOOL CWnd::ShowWindow(int cmd) {
  if (!m_hWnd) return FALSE;
  BOOL was = m_hWnd->isVisible();
  switch (cmd) {
    case SW_HIDE: m_hWnd->hide(); break;
    case SW_MINIMIZE: case SW_SHOWMINIMIZED: m_hWnd->showMinimized(); break;
    case SW_MAXIMIZE: win::ShowMaximized(m_hWnd); break;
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
  // As in Windows, the result tells whether the window was disabled before the call.
  BOOL wasDisabled = !m_hWnd->isEnabled();
  m_hWnd->setEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && m_hWnd->isEnabled(); }

// The origin is always 0,0, and without a window the rectangle is empty.
void CWnd::GetClientRect(LPRECT rect) const {
  if (!rect) return;
  *rect = RECT{0, 0, m_hWnd ? m_hWnd->width() : 0, m_hWnd ? m_hWnd->height() : 0};
}

void CWnd::SetWindowText(LPCTSTR text) {
  if (!m_hWnd) return;
  // A null text counts as empty. Edit, label and button take it as their content, other widgets as
  // their window title.
  QString t = win::AnsiToQString(text ? text : "");
  if (auto e = qobject_cast<QLineEdit*>(m_hWnd)) e->setText(t);
  else if (auto l = qobject_cast<QLabel*>(m_hWnd)) l->setText(t);
  else if (auto b = qobject_cast<QPushButton*>(m_hWnd)) b->setText(t);
  else m_hWnd->setWindowTitle(t);
}

// Reads from the same place that SetWindowText writes to; without a window the text becomes empty.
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
  // Measures the converted text, so the length agrees with what GetWindowText delivers.
  GetWindowText(t);
  return t.GetLength();
}

CWnd* CWnd::GetDlgItem(int id) const {
  // Looks at direct children only, and the first one with the id wins.
  for (const auto& c : m_children)
    if (c->m_nID == id) return c.get();
  return nullptr;
}

CWnd* CWnd::SetFocus() {
  // Read before the focus moves. The result is null when nothing had the focus or the widget
  // belongs to no CWnd.
  CWnd* old = FromHandle(QApplication::focusWidget());
  if (m_hWnd) m_hWnd->setFocus(Qt::OtherFocusReason);
  return old;
}

int CWinApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT) {
  // An icon is chosen only if the caller gave none: MB_YESNO alone gets the question mark, MB_OK
  // alone the exclamation mark.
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

int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId) {
  // Goes through the application object so that an overridden DoMessageBox is used; without one,
  // the box has no title of its own and no main window as owner.
  if (g_app) return g_app->DoMessageBox(text, type, helpId);
  return MessageBoxA(QApplication::activeModalWidget(), text, nullptr, type);
}
