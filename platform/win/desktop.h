// What the desktop does for a top-level window on Windows and a window manager does on X:
// maximising. Where an X display has no window manager, nobody would act on Qt's maximised
// state, so the window is given the screen's available area itself, as Windows would.
#pragma once

class QWidget;

namespace win {

// False only on an X display without a window manager (no _NET_SUPPORTING_WM_CHECK).
bool WindowManagerRunning();
// Shows w maximised, filling the available area of its screen also where no window manager runs.
void ShowMaximized(QWidget* w);

}  // namespace win
