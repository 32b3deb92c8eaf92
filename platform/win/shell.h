// Shell execution: ShellExecuteA opens a target with the default application of its type, as
// GIO finds it in the freedesktop folders (mimeapps.list and the .desktop files of the XDG
// folders): the content type of a file, or the scheme of a web address (x-scheme-handler/...).
// GIO starts the handler with the target as exactly one argument, which no shell interprets,
// in a terminal emulator when the entry asks for one, and does not wait for it; the handler is
// no child of this process, so nothing is left to reap. GLib reads the XDG folders once, at its
// first use in the process: later changes of those variables are not seen.
#pragma once

#include <cstdint>

#include "wintypes.h"
#include "winuser.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using INT_PTR = std::intptr_t;

// Results of ShellExecuteA at or below 32: the reason of a failure.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
constexpr int SE_ERR_NOASSOC = 31;

// verb: null or "open" (the default action); file: a web address ("scheme:..."), a file: address
// or a path, a relative one counting from directory (or the current folder); the handler starts
// in the current folder. A result above 32 means a handler was started with the target. Else:
// SE_ERR_FNF, SE_ERR_PNF or SE_ERR_ACCESSDENIED for a file that cannot be reached;
// SE_ERR_NOASSOC for another verb or no application for the type; SE_ERR_ASSOCINCOMPLETE
// when the application cannot take the target (file names only, for a web address) or cannot
// start (such as a terminal application where no terminal emulator is installed).
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int showCommand);

// The record form of the same call. Only the fields below are offered; a mask other than
// SEE_MASK_DEFAULT asks for what this shell does not do.
constexpr ULONG SEE_MASK_DEFAULT = 0x00000000;

struct SHELLEXECUTEINFOA {
  DWORD cbSize;  // sizeof(SHELLEXECUTEINFOA)
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;  // out: the result ShellExecuteA would give
};
using SHELLEXECUTEINFO = SHELLEXECUTEINFOA;

constexpr LONG ERROR_NO_ASSOCIATION = 1155;

// Opens lpFile as ShellExecuteA does. TRUE when a handler was started; FALSE with the last
// error (GetLastError) ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_ACCESS_DENIED for a
// file that cannot be reached, ERROR_NO_ASSOCIATION where no handler takes the target, and
// ERROR_INVALID_PARAMETER for a record of another size or an unknown mask.
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);
inline BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) { return ShellExecuteExA(info); }
