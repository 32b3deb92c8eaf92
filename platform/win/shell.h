// Shell execution: ShellExecuteA opens a target with the default handler of its type, as the
// freedesktop rules choose it (the MIME type of a file, or x-scheme-handler/SCHEME for a web
// address, and the default application of that type from mimeapps.list and the .desktop
// files of the XDG folders). The handler is started without a shell and not waited for.
#pragma once

#include <cstdint>

#include "wintypes.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using INT_PTR = std::intptr_t;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Results of ShellExecuteA at or below 32: the reason of a failure.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
constexpr int SE_ERR_NOASSOC = 31;

// verb: null or "open" (the default action); file: a web address ("scheme:...") or a path,
// a relative one counting from directory (or the current folder). A result above 32 means a
// handler was started with the target.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int showCommand);
