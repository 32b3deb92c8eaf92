// The end of the user's session. Windows ends a session by closing the programs' windows, so
// that their exit code runs; here the session's end reaches a program as SIGTERM, SIGHUP or
// SIGINT, and the frameworks close their main window on it in the same way.
#pragma once

#include <functional>

namespace win {

// From this call on, SIGTERM, SIGHUP and SIGINT no longer end the process: each calls onEnd
// on the GUI thread, from its event loop (a modal one too), once for the signals that came
// since the last call. A signal that the process was started with ignored (nohup) stays
// ignored. Needs the application object; a later call replaces onEnd.
void OnSessionEnd(std::function<void()> onEnd);

}  // namespace win
