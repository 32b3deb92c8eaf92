// Files of this machine.
#pragma once

#include "wintypes.h"

// Deletes a file (never a folder); FALSE when there is none or it cannot be deleted.
BOOL DeleteFileA(LPCSTR lpFileName);
