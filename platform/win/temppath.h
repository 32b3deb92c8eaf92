// The user's TEMP folder: a private folder of this user inside $TMPDIR (default /tmp),
// owner-only, never a link and never another user's, so no one else can plant a file or
// a link where the programs write.
#pragma once

#include "wintypes.h"

// Writes the folder, with a trailing "/", and answers its length without the closing zero.
// When size is too small, answers the size needed (closing zero included) and leaves buffer
// alone; answers 0 when there is no usable folder.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
