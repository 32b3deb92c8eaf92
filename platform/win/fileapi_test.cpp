/*
 * Checks the errno table of win::ErrorFromErrno row by row, including success and the fallback for
 * a cause without its own row.
 */
#include "platform/win/fileapi.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(ErrorFromErrno, EachCauseHasItsWindowsCode) {
  struct Row {
    int err;
    LONG code;
  };
  // Several causes share one code on purpose, so the table cannot be turned round to find the
  // errno. A new case in the function needs its row here.
  const Row rows[] = {
      {0, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EROFS, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},
      {ETXTBSY, ERROR_ACCESS_DENIED},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},
      {EFBIG, ERROR_DISK_FULL},
      {EEXIST, ERROR_ALREADY_EXISTS},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
      {EBADF, ERROR_INVALID_HANDLE},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {EIO, ERROR_IO_DEVICE},
      {EXDEV, ERROR_GEN_FAILURE},  // no row of its own
  };
  // EXPECT lets the remaining rows run after a mismatch, and the message names the errno.
  for (const Row& r : rows) EXPECT_EQ(win::ErrorFromErrno(r.err), r.code) << "errno " << r.err;
}

}  // namespace
