/*
 * Reads the running program's path from the /proc/self/exe link, as a string of any length or cut
 * to fit a caller's buffer.
 */
#include "module.h"

#include <cstring>
#include <unistd.h>
#include <vector>

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (hModule || !lpFilename || nSize == 0) return 0;
  const std::string path = win::ModuleFileName();
  if (path.empty()) return 0;
  // Strictly less, because the closing zero needs a byte too: four characters fit when nSize is 5.
  if (path.size() < nSize) {
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    return DWORD(path.size());
  }
  std::memcpy(lpFilename, path.data(), nSize - 1);
  lpFilename[nSize - 1] = 0;
  return nSize;
}

namespace win {

std::string ModuleFileName() {
  // readlink cuts without saying so: a link that fills the buffer may be longer.
  for (std::vector<char> buf(256);; buf.resize(buf.size() * 2)) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return std::string();
    if (size_t(n) < buf.size()) return std::string(buf.data(), size_t(n));
  }
}

}  // namespace win
