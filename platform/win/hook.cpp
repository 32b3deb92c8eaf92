#include "hook.h"

#include <QApplication>
#include <QDateTime>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct Hook {
  std::uintptr_t id;
  HOOKPROC proc;
  bool live = true;
};
using HookList = std::vector<std::shared_ptr<Hook>>;

// One message on its way along the chain: a snapshot, so that hooks added or removed by a
// hook procedure change nothing for the message in flight (removed ones are skipped).
struct Walk {
  HookList hooks;
  std::size_t pos;  // index of the hook now running
};

HookList g_chain;  // newest first
std::vector<Walk*> g_walks;
std::uintptr_t g_nextId = 1;
MessageFilterProc g_messageFilter = nullptr;

bool Active() { return !g_chain.empty() || g_messageFilter; }

// Hands the pre-translation filter one message; answers whether it swallowed it.
bool PreTranslate(HWND hwnd, UINT message, WPARAM w, LPARAM l, QPoint global) {
  if (!g_messageFilter) return false;
  MSG msg{hwnd, message, w, l, DWORD(QDateTime::currentMSecsSinceEpoch()), {global.x(), global.y()}};
  return g_messageFilter(&msg) != FALSE;
}

LRESULT CallFrom(Walk& walk, std::size_t start, int code, WPARAM w, LPARAM l) {
  for (std::size_t i = start; i < walk.hooks.size(); ++i) {
    if (!walk.hooks[i]->live) continue;
    const std::size_t saved = walk.pos;
    walk.pos = i;
    LRESULT r = walk.hooks[i]->proc(code, w, l);
    walk.pos = saved;
    return r;
  }
  return 0;
}

LRESULT RunChain(int code, WPARAM w, LPARAM l) {
  Walk walk{g_chain, 0};
  g_walks.push_back(&walk);
  LRESULT r = CallFrom(walk, 0, code, w, l);
  g_walks.pop_back();
  return r;
}

struct Message {
  UINT client;     // the client-area message
  UINT nonClient;  // its non-client counterpart (0: none)
};

Message ButtonMessage(QEvent::Type type, Qt::MouseButton button) {
  struct Row {
    Qt::MouseButton button;
    UINT down, up, dbl, ncDown, ncUp, ncDbl;
  };
  static const Row rows[] = {
      {Qt::LeftButton, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN,
       WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK},
      {Qt::RightButton, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN,
       WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK},
      {Qt::MiddleButton, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_NCMBUTTONDOWN,
       WM_NCMBUTTONUP, WM_NCMBUTTONDBLCLK},
      {Qt::BackButton, WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, WM_NCXBUTTONDOWN,
       WM_NCXBUTTONUP, WM_NCXBUTTONDBLCLK},
      {Qt::ForwardButton, WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, WM_NCXBUTTONDOWN,
       WM_NCXBUTTONUP, WM_NCXBUTTONDBLCLK},
  };
  for (const Row& r : rows) {
    if (r.button != button) continue;
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::NonClientAreaMouseButtonPress:
        return {r.down, r.ncDown};
      case QEvent::MouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonRelease:
        return {r.up, r.ncUp};
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonDblClick:
        return {r.dbl, r.ncDbl};
      default:
        break;
    }
  }
  return {0, 0};
}

bool IsNonClientType(QEvent::Type t) {
  return t == QEvent::NonClientAreaMouseMove || t == QEvent::NonClientAreaMouseButtonPress ||
         t == QEvent::NonClientAreaMouseButtonRelease ||
         t == QEvent::NonClientAreaMouseButtonDblClick;
}

QWidget* TopLevelOf(QWindow* window) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window) return w;
  return nullptr;
}

// Sees each mouse message once, where the window system hands it to one of the thread's
// windows, before any widget (a browser page's included) gets it.
class MouseFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseMove:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Wheel:
        // Widgets get copies of what their window got; only the window's event is the message.
        if (!Active() || !obj->isWindowType() || !e->spontaneous()) return false;
        return Filter(static_cast<QWindow*>(obj), static_cast<QSinglePointEvent*>(e));
      case QEvent::ContextMenu:
        // A context menu that a discarded right click would have opened stays shut.
        return Active() && rightDiscarded_ &&
               static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Mouse;
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (!g_messageFilter || !e->spontaneous()) return false;
        return FilterKey(obj, static_cast<QKeyEvent*>(e));
      default:
        return false;
    }
  }

 private:
  // The window system's key press comes first as ShortcutOverride (a menu's mnemonic or a
  // shortcut may take it there) and then to the window as KeyPress: one message, asked once,
  // whose answer holds for all of them.
  bool FilterKey(QObject* obj, QKeyEvent* e) {
    const bool press = e->type() != QEvent::KeyRelease;
    if (e->type() == QEvent::KeyRelease) pending_ = false;
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      if (!obj->isWindowType()) return false;  // widgets get copies of what their window got
    }
    // The override may come to the window and again to its focus widget.
    if (press && pending_ && pendingKey_ == e->key() && pendingModifiers_ == e->modifiers()) {
      if (e->type() == QEvent::KeyPress) pending_ = false;
      else if (pendingSwallow_) e->accept();
      return pendingSwallow_;
    }
    const UINT vk = VirtualKeyOf(e->key());
    const bool alt = e->modifiers().testFlag(Qt::AltModifier) || e->key() == Qt::Key_Alt;
    const bool sys = alt || vk == VK_F10;
    UINT message = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM l = LPARAM(1) | (LPARAM(e->nativeScanCode() & 0xFF) << 16);
    if (alt) l |= LPARAM(1) << 29;
    if (e->isAutoRepeat()) l |= LPARAM(1) << 30;
    if (!press) l |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    QWidget* focus = QApplication::focusWidget();
    HWND hwnd = focus ? focus : qobject_cast<QWidget*>(obj);
    if (!hwnd && obj->isWindowType()) hwnd = TopLevelOf(static_cast<QWindow*>(obj));
    const bool swallow = PreTranslate(hwnd, message, vk, l, QCursor::pos());
    if (e->type() == QEvent::ShortcutOverride) {
      pending_ = true;
      pendingKey_ = e->key();
      pendingModifiers_ = e->modifiers();
      pendingSwallow_ = swallow;
      // Accepted and eaten: no shortcut and no mnemonic takes the key.
      if (swallow) e->accept();
    }
    return swallow;
  }

  bool pending_ = false;
  int pendingKey_ = 0;
  Qt::KeyboardModifiers pendingModifiers_;
  bool pendingSwallow_ = false;

  bool Filter(QWindow* window, QSinglePointEvent* e) {
    Message m{0, 0};
    if (e->type() == QEvent::Wheel) {
      const QPoint d = static_cast<QWheelEvent*>(e)->angleDelta();
      m = {d.y() == 0 && d.x() != 0 ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, 0};
    } else if (e->type() == QEvent::MouseMove || e->type() == QEvent::NonClientAreaMouseMove) {
      m = {WM_MOUSEMOVE, WM_NCMOUSEMOVE};
    } else {
      m = ButtonMessage(e->type(), e->button());
    }
    if (m.client == 0) return false;

    MOUSEHOOKSTRUCT info{};
    const QPoint global = e->globalPosition().toPoint();
    info.pt = {global.x(), global.y()};
    // Only the window system's own frame is non-client: the frames that forms draw
    // themselves are widgets of the client area.
    const bool nonClient = IsNonClientType(e->type());
    info.wHitTestCode = nonClient ? HTCAPTION : HTCLIENT;
    if (QWidget* top = TopLevelOf(window)) {
      QWidget* target = top->childAt(e->position().toPoint());
      info.hwnd = target ? target : top;
    }
    UINT message = m.client;
    if (nonClient && m.nonClient != 0) message = m.nonClient;

    QPointer<QWindow> guard(window);
    bool discard = !g_chain.empty() && RunChain(HC_ACTION, message, reinterpret_cast<LPARAM>(&info)) != 0;
    if (!discard && guard && !nonClient) {
      const QPoint local = info.hwnd ? info.hwnd->mapFromGlobal(global) : global;
      WPARAM keys = 0;
      if (e->buttons() & Qt::LeftButton) keys |= 0x0001;
      if (e->buttons() & Qt::RightButton) keys |= 0x0002;
      if (e->modifiers() & Qt::ShiftModifier) keys |= 0x0004;
      if (e->modifiers() & Qt::ControlModifier) keys |= 0x0008;
      if (e->buttons() & Qt::MiddleButton) keys |= 0x0010;
      const LPARAM at = LPARAM(WORD(local.x())) | (LPARAM(WORD(local.y())) << 16);
      discard = PreTranslate(info.hwnd, message, keys, at, global);
    }
    const QEvent::Type t = e->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::NonClientAreaMouseButtonPress) {
      lastPress_ = e->button();
      lastPressDiscarded_ = discard;
    } else if (t == QEvent::MouseButtonDblClick || t == QEvent::NonClientAreaMouseButtonDblClick) {
      // Qt hands the window the second press and then the double click, and its widgets take
      // the double click for that press (the browser opens its menu on it): where the press
      // was discarded, its stand-in is too.
      if (lastPress_ == e->button() && lastPressDiscarded_) discard = true;
    }
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) rightDiscarded_ = discard;
    // A hook procedure may have run a modal loop that closed the window meanwhile.
    return discard || !guard;
  }

  bool rightDiscarded_ = false;
  Qt::MouseButton lastPress_ = Qt::NoButton;
  bool lastPressDiscarded_ = false;
};

// Installed with the first hook and left in place; it does nothing while the chain is empty.
MouseFilter* g_filter = nullptr;
QPointer<QCoreApplication> g_filteredApp;

void InstallFilter() {
  if (!g_filter) g_filter = new MouseFilter;
  if (g_filteredApp != qApp) {
    qApp->installEventFilter(g_filter);
    g_filteredApp = qApp;
  }
}

bool OnGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

}  // namespace

DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE /*hmod*/, DWORD dwThreadId) {
  if (idHook != WH_MOUSE || !lpfn || !OnGuiThread()) return nullptr;
  if (dwThreadId != GetCurrentThreadId()) return nullptr;  // system-wide or another thread's
  InstallFilter();
  auto hook = std::make_shared<Hook>(Hook{g_nextId++, lpfn});
  g_chain.insert(g_chain.begin(), hook);
  return reinterpret_cast<HHOOK>(hook->id);
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  if (!g_walks.empty()) {
    Walk& walk = *g_walks.back();
    return CallFrom(walk, walk.pos + 1, nCode, wParam, lParam);
  }
  const auto id = reinterpret_cast<std::uintptr_t>(hhk);
  for (std::size_t i = 0; i < g_chain.size(); ++i) {
    if (g_chain[i]->id != id) continue;
    Walk walk{g_chain, i};
    g_walks.push_back(&walk);
    LRESULT r = CallFrom(walk, i + 1, nCode, wParam, lParam);
    g_walks.pop_back();
    return r;
  }
  return 0;
}

BOOL UnhookWindowsHookEx(HHOOK hhk) {
  const auto id = reinterpret_cast<std::uintptr_t>(hhk);
  for (auto it = g_chain.begin(); it != g_chain.end(); ++it) {
    if ((*it)->id != id) continue;
    (*it)->live = false;
    g_chain.erase(it);
    return TRUE;
  }
  return FALSE;
}

void SetMessageFilter(MessageFilterProc proc) {
  g_messageFilter = proc;
  if (proc && OnGuiThread()) InstallFilter();
}

UINT VirtualKeyOf(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return UINT(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + UINT(key - Qt::Key_F1);
  struct Row {
    int qt;
    UINT vk;
  };
  static const Row rows[] = {
      {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Shift, VK_SHIFT},   {Qt::Key_Alt, VK_MENU},
      {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
      {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Escape, VK_ESCAPE},
      {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
      {Qt::Key_End, 0x23},           {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},
      {Qt::Key_Up, 0x26},            {Qt::Key_Right, 0x27},       {Qt::Key_Down, 0x28},
      {Qt::Key_Insert, 0x2D},        {Qt::Key_Delete, 0x2E},
  };
  for (const Row& r : rows)
    if (r.qt == key) return r.vk;
  return 0;
}
