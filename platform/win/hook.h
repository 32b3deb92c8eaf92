// Thread hooks: a WH_MOUSE hook of the GUI thread sees every mouse message that the window
// system delivers to the thread's windows (the browser's, message boxes' and dialogs' alike)
// before any window does, and a nonzero answer discards the message.
#pragma once

#include "wintypes.h"

struct HHOOK__;
using HHOOK = HHOOK__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

struct POINT {
  LONG x;
  LONG y;
};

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

constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_NCXBUTTONDOWN = 0x00AB;
constexpr UINT WM_NCXBUTTONUP = 0x00AC;
constexpr UINT WM_NCXBUTTONDBLCLK = 0x00AD;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_XBUTTONDOWN = 0x020B;
constexpr UINT WM_XBUTTONUP = 0x020C;
constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;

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
