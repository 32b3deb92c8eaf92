// Files of this machine, and the Windows error codes of its failures.
#pragma once

#include "wintypes.h"

// Deletes a file (never a folder); FALSE when there is none or it cannot be deleted.
BOOL DeleteFileA(LPCSTR lpFileName);

namespace win {

// The Windows error code of a failure of the C run time or the system (errno): the one
// table of the layer, so that a cause gives the same code wherever it is reported.
// An errno without a row of its own is ERROR_GEN_FAILURE.
LONG ErrorFromErrno(int err);

}  // namespace win
