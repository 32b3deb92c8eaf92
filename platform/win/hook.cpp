#include "hook.h"

#include <QApplication>
#include <QContextMenuEvent>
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
        if (g_chain.empty() || !obj->isWindowType() || !e->spontaneous()) return false;
        return Filter(static_cast<QWindow*>(obj), static_cast<QSinglePointEvent*>(e));
      case QEvent::ContextMenu:
        // A context menu that a discarded right click would have opened stays shut.
        return !g_chain.empty() && rightDiscarded_ &&
               static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Mouse;
      default:
        return false;
    }
  }

 private:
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
    bool discard = RunChain(HC_ACTION, message, reinterpret_cast<LPARAM>(&info)) != 0;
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

bool OnGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

}  // namespace

DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE /*hmod*/, DWORD dwThreadId) {
  if (idHook != WH_MOUSE || !lpfn || !OnGuiThread()) return nullptr;
  if (dwThreadId != GetCurrentThreadId()) return nullptr;  // system-wide or another thread's
  if (!g_filter) g_filter = new MouseFilter;
  if (g_filteredApp != qApp) {
    qApp->installEventFilter(g_filter);
    g_filteredApp = qApp;
  }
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
