// The user's TEMP folder: a private folder of this user inside $TMPDIR, then inside /tmp,
// owner-only, never a link and never another user's, so no one else can plant a file or
// a link where the programs write.
#pragma once

#include <string>

#include "wintypes.h"

// Writes the folder, with a trailing "/", and answers its length without the closing zero.
// When size is too small, answers the size needed (closing zero included) and leaves buffer
// alone; answers 0 when there is no usable folder. As Windows tries one place after another,
// a $TMPDIR that is unset, not a folder, unwritable, or so long that the folder's path would
// not fit MAX_PATH characters gives way to /tmp.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

namespace win {
// The place tried after $TMPDIR, "/tmp" unless a test points it where no folder can be had.
void SetLastTempBase(const std::string& base);
}  // namespace win
