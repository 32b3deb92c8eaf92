/*
 * Looks for a window manager through a property on the X root windows, and maximises a window by
 * hand where there is none. Whenever the question cannot be put, the answer is true, which leaves
 * the work to Qt.
 */
#include "desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace win {

bool WindowManagerRunning() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || QGuiApplication::platformName() != "xcb") return true;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return true;
  xcb_connection_t* conn = x11->connection();
  const char name[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 1, std::strlen(name), name), nullptr);
  if (!atom) return true;
  bool running = false;
  if (atom->atom != XCB_ATOM_NONE) {
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn)); it.rem && !running;
         xcb_screen_next(&it)) {
      xcb_get_property_reply_t* p = xcb_get_property_reply(
          conn, xcb_get_property(conn, 0, it.data->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
      // A failed request counts as no property; free accepts its null reply.
      running = p && xcb_get_property_value_length(p) > 0;
      std::free(p);
    }
  }
  std::free(atom);
  return running;
}

void ShowMaximized(QWidget* w) {
  if (!w) return;
  if (!w->isWindow() || WindowManagerRunning()) {
    w->showMaximized();
    return;
  }
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  // Sets the state as well as the size, so isMaximized() answers true afterwards.
  w->setWindowState(w->windowState() | Qt::WindowMaximized);
  if (screen) w->setGeometry(screen->availableGeometry());
  w->show();
}

}  // namespace win
