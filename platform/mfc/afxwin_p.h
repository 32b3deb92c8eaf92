// What the class library's own files share: the Qt side of its handles, the application
// object and the window being painted.
#pragma once

#include <QColor>
#include <QIcon>

#include "afxwin.h"

class QPainter;

struct HICON__ {
  QIcon icon;
};

struct HDC__ {
  QPainter* painter = nullptr;
  CDC* owner = nullptr;
};

namespace afximpl {

extern CWinApp* g_app;
extern QWidget* g_paintingWidget;  // the window inside its WM_PAINT

constexpr const char* kCWndProperty = "afx_cwnd";

// Whether the user's session ended while there was no main window to close; asking clears it.
bool TakeSessionEnd();

inline QColor ColorOf(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace afximpl

// What the windows' Qt side needs of the protected parts of CWnd.
struct AfxWindowAccess {
  static LRESULT Send(CWnd* w, UINT m, WPARAM wp = 0, LPARAM lp = 0) { return w->WindowProc(m, wp, lp); }
  static std::vector<std::unique_ptr<CWnd>>& Children(CWnd* w) { return w->m_children; }
  static void SetId(CWnd* w, int id) { w->m_nID = id; }
  static void SetOwns(CWnd* w) { w->m_bOwnsWindow = true; }
  static bool Busy(CWnd* w) { return !w->m_messages.empty(); }
};
