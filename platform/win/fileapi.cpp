#include "fileapi.h"

#include <sys/stat.h>
#include <unistd.h>

BOOL DeleteFileA(LPCSTR lpFileName) {
  if (!lpFileName) return FALSE;
  struct stat st;
  if (::lstat(lpFileName, &st) != 0 || S_ISDIR(st.st_mode)) return FALSE;
  return ::unlink(lpFileName) == 0 ? TRUE : FALSE;
}
