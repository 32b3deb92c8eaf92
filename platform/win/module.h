// The running program's module.
#pragma once

#include <string>

#include "wintypes.h"

using HMODULE = void*;

// With hModule null: the full path of the running program file, cut to nSize - 1 characters
// and a zero when the buffer is too small (the answer is then nSize); otherwise the length
// written without the zero. Other modules are not known: 0.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

namespace win {

// The full path of the running program file, however long; "" when it cannot be read.
std::string ModuleFileName();

}  // namespace win
