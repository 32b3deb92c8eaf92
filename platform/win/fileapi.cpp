#include "fileapi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

BOOL DeleteFileA(LPCSTR lpFileName) {
  if (!lpFileName) return FALSE;
  struct stat st;
  if (::lstat(lpFileName, &st) != 0 || S_ISDIR(st.st_mode)) return FALSE;
  return ::unlink(lpFileName) == 0 ? TRUE : FALSE;
}

namespace win {

LONG ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    // A file on the way: Windows finds no such path.
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // Windows denies access to a folder opened as a file, and to a file in use as a program.
    case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    // A write cut short by the file size limit or the quota is a full disk.
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EIO: return ERROR_IO_DEVICE;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace win
