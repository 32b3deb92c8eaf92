// Documents, views and frame windows: the frame is a main window with a menu bar of command
// items and the view as its central widget; messages of the view's windows pass through the
// windows' PreTranslateMessage on their way in.
#include "afxext.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <map>

#include "afxwin_p.h"
#include "platform/win/codepage.h"
#include "platform/win/desktop.h"
#include "platform/win/hook.h"

using namespace afximpl;

namespace {

// exit() while the Qt application object lives leaves the engine's threads running while
// the C run time and the libraries destroy their globals: a crash or the engine's complaints
// on the terminal. Tearing Qt down inside exit crashes as well, so the process ends there,
// with the status given and its output flushed, before any global is destroyed.
void EndQuietlyAtExit(int status, void*) {
  if (!qApp) return;  // the program's own end, after the application object
  std::fflush(nullptr);
  _exit(status);
}

void TearDownBeforeExit() {
  static const bool registered = on_exit(&EndQuietlyAtExit, nullptr) == 0;
  (void)registered;
}

}  // namespace

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
    if (c == base) return TRUE;
  return FALSE;
}

// ----- resources -----

namespace {

std::map<UINT, std::vector<afxres::MenuItem>>& Menus() {
  static std::map<UINT, std::vector<afxres::MenuItem>> menus;
  return menus;
}

}  // namespace

afxres::MenuResource::MenuResource(UINT id, std::vector<MenuItem> items) { Menus()[id] = std::move(items); }

const std::vector<afxres::MenuItem>* afxres::FindMenu(UINT id) {
  auto it = Menus().find(id);
  return it == Menus().end() ? nullptr : &it->second;
}

BOOL CMenu::LoadMenu(UINT id) {
  if (!afxres::FindMenu(id)) return FALSE;
  m_nIDResource = id;
  return TRUE;
}

// ----- pre-translation -----

namespace {

// The framework's walk: the window the message is for, then each window around it, up to
// the main window; the first that answers TRUE swallows the message.
BOOL WalkPreTranslateTree(MSG* msg) {
  CWnd* main = AfxGetMainWnd();
  for (QWidget* w = msg->hwnd; w; w = w->parentWidget()) {
    CWnd* wnd = CWnd::FromHandle(w);
    if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    if (main && w == main->GetSafeHwnd()) break;
  }
  return FALSE;
}

}  // namespace

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// ----- the frame's window -----

namespace {

class FrameWindow : public QMainWindow {
 public:
  explicit FrameWindow(CWnd* wnd) : wnd_(wnd) {}
  void Detach() { wnd_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* e) override {
    if (!wnd_) return;
    // The window goes when its WM_CLOSE destroys it, or stays.
    e->ignore();
    AfxWindowAccess::Send(wnd_, WM_CLOSE);
  }

 private:
  CWnd* wnd_;
};

void BuildMenuBar(QMainWindow* window, CWnd* wnd, UINT id) {
  const std::vector<afxres::MenuItem>* items = afxres::FindMenu(id);
  if (!items) return;
  auto* bar = new QMenuBar(window);
  for (const afxres::MenuItem& item : *items) {
    QAction* action = bar->addAction(win::AnsiToQString(item.text));
    const UINT command = item.id;
    QPointer<QMainWindow> guard(window);
    QObject::connect(action, &QAction::triggered, window, [wnd, command, guard] {
      if (guard && CWnd::FromHandle(guard) == wnd) wnd->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
    });
  }
  window->setMenuBar(bar);
}

}  // namespace

BOOL CWnd::SetMenu(CMenu* menu) {
  auto* window = qobject_cast<QMainWindow*>(m_hWnd);
  if (!window) return FALSE;
  if (QWidget* old = window->menuWidget()) {
    window->setMenuWidget(nullptr);
    old->hide();
    old->deleteLater();
  }
  if (menu && menu->m_nIDResource) BuildMenuBar(window, this, menu->m_nIDResource);
  return TRUE;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* p) const {
  if (!m_hWnd || !p) return FALSE;
  const QRect normal = m_hWnd->normalGeometry().isValid() ? m_hWnd->normalGeometry() : m_hWnd->geometry();
  p->flags = 0;
  p->showCmd = m_hWnd->isMaximized() ? SW_SHOWMAXIMIZED : m_hWnd->isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
  p->ptMinPosition = {-1, -1};
  p->ptMaxPosition = {-1, -1};
  p->rcNormalPosition = {normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1};
  return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* p) {
  if (!m_hWnd || !p) return FALSE;
  const RECT& r = p->rcNormalPosition;
  if (r.right > r.left && r.bottom > r.top && !m_hWnd->isMaximized())
    m_hWnd->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  switch (p->showCmd) {
    case SW_HIDE: m_hWnd->hide(); break;
    case SW_SHOWMAXIMIZED: win::ShowMaximized(m_hWnd); break;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: m_hWnd->showMinimized(); break;
    default: m_hWnd->showNormal(); break;
  }
  return TRUE;
}

// ----- documents -----

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;

CDocument::~CDocument() {
  for (CView* v : m_views) v->m_pDocument = nullptr;
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  return TRUE;
}

// A document whose storage reads nothing still needs a file it can open for reading.
BOOL CDocument::OnOpenDocument(LPCTSTR path) {
  CFile file;
  CFileException error;
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
    AfxMessageBox("Failed to open document.", MB_ICONEXCLAMATION);
    return FALSE;
  }
  file.Close();
  DeleteContents();
  return TRUE;
}

void CDocument::SetTitle(LPCTSTR title) { m_strTitle = title ? title : ""; }

void CDocument::AddView(CView* view) {
  if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
  if (view->m_pDocument == this) view->m_pDocument = nullptr;
}

// ----- views -----

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::CView() = default;

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::OnCmdMsg(UINT id, int code) {
  if (CWnd::OnCmdMsg(id, code)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(id, code);
}

BOOL CView::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  QPointer<QWidget> w = m_hWnd;
  if (auto* frame = qobject_cast<QMainWindow*>(m_hWnd->window())) {
    if (frame->centralWidget() == m_hWnd) frame->takeCentralWidget();
  }
  BOOL done = CWnd::DestroyWindow();
  // At once, not later: the program may end before the event loop runs again, and a browser
  // page must go before the application object does.
  delete w.data();
  return done;
}

QWidget* CView::CreateViewWidget(QWidget* parent) { return new QWidget(parent); }

BOOL CView::CreateInFrame(CFrameWnd* frame, CCreateContext* context) {
  auto* window = qobject_cast<QMainWindow*>(frame->GetSafeHwnd());
  if (!window) return FALSE;
  QWidget* w = CreateViewWidget(window);
  if (!w) return FALSE;
  m_hWnd = w;
  w->setProperty(kCWndProperty, QVariant::fromValue(quintptr(this)));
  AfxWindowAccess::SetOwns(this);
  window->setCentralWidget(w);  // the whole client area below the menu bar
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  frame->m_pViewActive = this;
  return TRUE;
}

// ----- frames -----

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
  m_bDeleting = true;
  if (m_hWnd) CFrameWnd::DestroyWindow();
}

BOOL CFrameWnd::LoadFrame(UINT id, DWORD, CWnd* parent, CCreateContext* context) {
  if (m_hWnd) return FALSE;
  auto* window = new FrameWindow(this);
  if (parent && parent->GetSafeHwnd()) window->setParent(parent->GetSafeHwnd(), Qt::Window);
  m_hWnd = window;
  window->setProperty(kCWndProperty, QVariant::fromValue(quintptr(this)));
  AfxWindowAccess::SetOwns(this);
  if (const char* doc = afxres::FindString(id)) {
    std::string text(doc);
    m_strTitle = text.substr(0, text.find('\n')).c_str();
  }
  window->setWindowTitle(win::AnsiToQString(static_cast<LPCTSTR>(m_strTitle)));
  // A new top-level frame gets a size of its own, as Windows' default position gives one.
  if (!window->parentWidget()) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      window->setGeometry(QRect(area.topLeft() + QPoint(area.width() / 16, area.height() / 16), area.size() * 3 / 4));
    }
  }
  BuildMenuBar(window, this, id);
  if (CWinApp* app = AfxGetApp()) {
    if (HICON icon = app->LoadIcon(id)) {
      SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
  }
  // Messages of this window's widgets, the browser's own included, pass PreTranslateMessage.
  SetMessageFilter(&WalkPreTranslateTree);
  TearDownBeforeExit();
  if (!OnCreateClient(context)) {
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

BOOL CFrameWnd::OnCreateClient(CCreateContext* context) {
  if (!context || !context->m_pNewViewClass) return TRUE;
  CObject* object = context->m_pNewViewClass->CreateObject();
  auto* view = dynamic_cast<CView*>(object);
  if (!view) {
    delete object;
    return FALSE;
  }
  if (!view->CreateInFrame(this, context)) {
    delete view;
    return FALSE;
  }
  return TRUE;
}

CDocument* CFrameWnd::GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
  if (m_pViewActive) m_pViewActive->OnInitialUpdate();
  // The caption: the document's title before the frame's own.
  if (doc && !doc->GetTitle().IsEmpty() && !m_strTitle.IsEmpty()) {
    CString caption = doc->GetTitle();
    caption += " - ";
    caption += m_strTitle;
    SetWindowText(caption);
  }
  if (makeVisible) {
    ShowWindow(SW_SHOW);
    UpdateWindow();
  }
  if (m_pViewActive) m_pViewActive->SetFocus();
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code) {
  if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code)) return TRUE;
  if (CWnd::OnCmdMsg(id, code)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, code);
}

BOOL CFrameWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // The view and the document go with the frame; the frame object itself goes once its own
  // message has returned.
  CView* view = std::exchange(m_pViewActive, nullptr);
  CDocument* doc = view ? view->GetDocument() : nullptr;
  if (view) {
    view->DestroyWindow();
    delete view;
  }
  if (doc && doc->Views().empty()) delete doc;
  if (auto* window = dynamic_cast<FrameWindow*>(m_hWnd)) window->Detach();
  BOOL done = CWnd::DestroyWindow();
  if (!m_bDeleting && qApp) {
    m_bDeleting = true;
    QTimer::singleShot(0, qApp, [this] { delete this; });
  }
  return done;
}
