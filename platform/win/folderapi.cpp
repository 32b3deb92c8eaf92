/*
 * Creates and removes folders through the POSIX calls and keeps the Windows error of a failure per
 * thread. Failures leave through Fail, which stores the code and returns FALSE; a success leaves
 * the earlier error untouched.
 */
#include "folderapi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileapi.h"

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

BOOL Fail(LONG error) {
  t_lastError = DWORD(error);
  return FALSE;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES*) {
  if (!path || !*path) return Fail(ERROR_PATH_NOT_FOUND);
  if (mkdir(path, 0700) == 0) return TRUE;
  // Windows names a missing folder on the way a missing path.
  return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : win::ErrorFromErrno(errno));
}

BOOL RemoveDirectoryA(LPCSTR path) {
  if (!path || !*path) return Fail(ERROR_PATH_NOT_FOUND);
  if (rmdir(path) == 0) return TRUE;
  // POSIX allows either errno for a folder that is not empty.
  if (errno == ENOTEMPTY || errno == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
  return Fail(errno == ENOTDIR ? ERROR_DIRECTORY_NAME : win::ErrorFromErrno(errno));
}
