// Folders of this machine, and the thread's last error that their failures leave.
#pragma once

#include "wintypes.h"

struct SECURITY_ATTRIBUTES;

// The last error of this thread: set by the calls that say so, kept until the next one.
DWORD GetLastError();
void SetLastError(DWORD error);

// Creates one folder with owner-only access (the default security of a private folder);
// FALSE with the last error ERROR_ALREADY_EXISTS when the name is taken, ERROR_PATH_NOT_FOUND
// when the folder above is missing.
BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* security);
// Removes an empty folder; FALSE while anything is in it (ERROR_DIR_NOT_EMPTY).
BOOL RemoveDirectoryA(LPCSTR path);

constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
constexpr LONG ERROR_DIRECTORY_NAME = 267;  // the name is not a folder
