// Thread hooks: a WH_MOUSE hook of the GUI thread sees every mouse message that the window
// system delivers to the thread's windows (the browser's, message boxes' and dialogs' alike)
// before any window does, and a nonzero answer discards the message.
#pragma once

#include "winuser.h"

struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// What a WH_MOUSE hook receives as lParam: the cursor in screen coordinates, the window the
// message is for and where in it the cursor is (HTCLIENT, HTCAPTION...).
struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  std::uintptr_t dwExtraInfo;
};

constexpr int WH_GETMESSAGE = 3;
constexpr int WH_MOUSE = 7;
constexpr int HC_ACTION = 0;

constexpr UINT HTNOWHERE = 0;
constexpr UINT HTCLIENT = 1;
constexpr UINT HTCAPTION = 2;

// Installs a hook at the head of the thread's chain. Only WH_MOUSE for the GUI thread
// (dwThreadId = GetCurrentThreadId() called on it) is supported; everything else fails
// with null (system-wide hooks need a module and are not offered here).
HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
// Passes the message on to the hook after the one now running (after hhk when called outside
// a hook procedure); answers that hook's result, or 0 when the chain ends there.
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
BOOL UnhookWindowsHookEx(HHOOK hhk);
DWORD GetCurrentThreadId();

// Message pre-translation of the GUI thread: proc sees, as the message loop would take it
// from the queue, each mouse and key message that the window system delivers to one of the
// thread's windows (the browser's included), before any window handles it; TRUE swallows it.
// Keys come as WM_KEYDOWN/WM_KEYUP with the virtual key, or WM_SYSKEYDOWN/WM_SYSKEYUP while
// Alt is held and for F10. One filter for the thread; null removes it.
using MessageFilterProc = BOOL (*)(MSG* msg);
void SetMessageFilter(MessageFilterProc proc);
// The virtual key of a Qt key (0 for keys without one).
UINT VirtualKeyOf(int qtKey);
