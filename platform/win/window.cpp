/*
 * Switches a widget's updates off and remembers the widget, so that the later null call can switch
 * them on again.
 */
#include "window.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget>& Locked() {
  static QPointer<QWidget> locked;
  return locked;
}
// Separate from the pointer, which QPointer clears when the widget is destroyed: unlocking then
// still succeeds.
bool lockHeld = false;
}  // namespace

BOOL LockWindowUpdate(HWND hWndLock) {
  QPointer<QWidget>& locked = Locked();
  if (hWndLock) {
    if (lockHeld && locked && locked != hWndLock) return FALSE;
    hWndLock->setUpdatesEnabled(false);
    locked = hWndLock;
    lockHeld = true;
    return TRUE;
  }
  if (!lockHeld) return FALSE;
  lockHeld = false;
  if (locked) {
    locked->setUpdatesEnabled(true);
    locked->update();
  }
  locked = nullptr;
  return TRUE;
}
