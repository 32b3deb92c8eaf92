// Window drawing lock: LockWindowUpdate.
#pragma once

#include "wintypes.h"

// Locks one window (and its children) against drawing; a null window unlocks it, and the
// window is drawn again. Only one window is locked at a time: locking a second fails.
BOOL LockWindowUpdate(HWND hWndLock);
