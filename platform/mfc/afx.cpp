/*
 * Implements an 8-bit string over std::string, exceptions thrown as pointers, and a file class
 * over a POSIX descriptor. System failures in CFile start as errno values, are turned into a
 * Windows error code and then into a CFileException cause, and are either thrown or, in Open,
 * stored for the caller. A file object is open exactly while m_hFile differs from hFileNull; Open
 * closes what was open before, and the destructor closes what is left.
 */
#include "afx.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win/fileapi.h"
#include "platform/win/mbstring.h"

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr UINT kHugeReadSize = 8u << 20;

// The multibyte functions take unsigned bytes. The address stays the same, so their results can be
// subtracted from it to get positions.
const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// ----- CString -----

CString::CString(LPCTSTR text) : s_(text ? text : "") {}
// Takes exactly length bytes, zeros included; length must not be negative.
CString::CString(LPCTSTR text, int length) : s_(text ? std::string(text, size_t(length)) : "") {}
CString::CString(TCHAR ch, int repeat) : s_(size_t(repeat > 0 ? repeat : 0), ch) {}

CString& CString::operator=(LPCTSTR text) {
  s_ = text ? text : "";
  return *this;
}
CString& CString::operator=(TCHAR ch) {
  s_.assign(1, ch);
  return *this;
}
CString& CString::operator+=(const CString& text) {
  s_ += text.s_;
  return *this;
}
CString& CString::operator+=(LPCTSTR text) {
  if (text) s_ += text;
  return *this;
}
CString& CString::operator+=(TCHAR ch) {
  s_ += ch;
  return *this;
}

// These copy the left side and append to the copy, so neither operand changes.
CString operator+(const CString& a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, LPCTSTR b) { return CString(a) += b; }
CString operator+(LPCTSTR a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, TCHAR b) { return CString(a) += b; }
CString operator+(TCHAR a, const CString& b) { return CString(a) += b; }

// Compares up to the first zero byte, so text after an embedded zero does not count.
int CString::Compare(LPCTSTR text) const { return std::strcmp(s_.c_str(), text ? text : ""); }

int CString::CompareNoCase(LPCTSTR text) const { return _mbsicmp(U(s_.c_str()), U(text ? text : "")); }

int CString::Find(TCHAR ch, int start) const {
  // A start equal to the length is allowed: it points at the closing zero, where nothing is found.
  if (start < 0 || start > GetLength()) return -1;
  const unsigned char* p = _mbschr(U(s_.c_str()) + start, static_cast<unsigned char>(ch));
  // Searching for character 0 can stop at the closing zero, which is not part of the text and so
  // counts as absent. The position is from the beginning of the string, not from start.
  return p && *p ? int(p - U(s_.c_str())) : -1;
}

int CString::Find(LPCTSTR sub, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  const unsigned char* p = _mbsstr(U(s_.c_str()) + start, U(sub ? sub : ""));
  return p ? int(p - U(s_.c_str())) : -1;
}

int CString::ReverseFind(TCHAR ch) const {
  const unsigned char* p = _mbsrchr(U(s_.c_str()), static_cast<unsigned char>(ch));
  // Unlike Find, a search for 0 may give the closing zero's position.
  return p && (*p || ch == 0) ? int(p - U(s_.c_str())) : -1;
}

CString CString::Left(int count) const {
  return CString(s_.c_str(), Clamp(count, 0, GetLength()));
}
CString CString::Mid(int first) const { return Mid(first, INT_MAX); }
CString CString::Mid(int first, int count) const {
  first = Clamp(first, 0, GetLength());
  // Limits count to what remains after first, without adding the two, so INT_MAX is fine as count.
  // For "abcde", Mid(3, 10) becomes first 3 and count 2, giving "de".
  count = Clamp(count, 0, GetLength() - first);
  return CString(s_.c_str() + first, count);
}
CString CString::Right(int count) const {
  count = Clamp(count, 0, GetLength());
  return CString(s_.c_str() + GetLength() - count, count);
}

CString& CString::MakeLower() {
  _mbslwr(reinterpret_cast<unsigned char*>(s_.data()));
  return *this;
}

// Formats twice: once to measure, once to write. The new text is built apart from s_, so an
// argument may point into this string's old text.
void CString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the second pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    s_.clear();
    return;
  }
  // n leaves out the closing zero that vsnprintf also writes: "%d items" with 12 gives n = 8, a
  // buffer of 9 and a final size of 8.
  std::string out(size_t(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, again);
  va_end(again);
  out.resize(size_t(n));
  s_ = std::move(out);
}

LPTSTR CString::GetBuffer(int minLength) {
  // Growing pads with zeros that count in GetLength until ReleaseBuffer sets the real length. The
  // pointer is good only until the string next changes.
  if (minLength > GetLength()) s_.resize(size_t(minLength));
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  // A negative length means the text ends at the first zero the caller left in the buffer.
  s_.resize(newLength < 0 ? std::strlen(s_.c_str()) : size_t(newLength));
}

// ----- exceptions -----

void CException::Delete() {
  // Only objects made with new may be deleted; the shared memory exception is built with FALSE and
  // survives this call.
  if (m_bAutoDelete > 0) delete this;
}

CFileException::CFileException(int cause, LONG osError, LPCTSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

// Several codes share one cause, so m_lOsError keeps the finer distinction.
int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: case ERROR_FILENAME_EXCED_RANGE: case ERROR_CANT_RESOLVE_FILENAME: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_IO_DEVICE: return hardIO;
    default: return genericException;
  }
}

void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName) {
  throw new CFileException(cause, osError, fileName);
}

void AfxThrowMemoryException() {
  // Made once beforehand, as there may be no memory for a new one.
  static CMemoryException outOfMemory(FALSE);
  throw &outOfMemory;
}

void AfxThrowUserException() { throw new CUserException(); }

// ----- CFile -----

namespace {

// A missing folder on the way makes a missing path, not a missing file; ENOTDIR stands for
// it, as for a file on the way.
int MissingPart(int err, LPCTSTR name) {
  // Only ENOENT is ambiguous. For "/a/b.txt" the folder "/a" is checked: if it is there the file
  // is missing, otherwise the path is.
  if (err != ENOENT || !name) return err;
  std::string folder(name);
  size_t slash = folder.rfind('/');
  // A name without a slash lies in the current folder, so the file itself is what is missing.
  if (slash == std::string::npos) return err;
  // For "/b.txt" the slash itself is kept, since cutting at 0 would leave an empty name.
  folder.resize(slash == 0 ? 1 : slash);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? err : ENOTDIR;
}

// The full path of a name: from the current folder, "." and ".." taken away by the text alone
// and links not followed, as the system makes a full path.
CString FullPath(LPCTSTR name) {
  std::error_code ec;
  std::filesystem::path p = name && *name ? std::filesystem::absolute(name, ec) : std::filesystem::path();
  // A name that cannot be made absolute is kept as given; with ec passed in, such a failure is
  // reported there.
  if (p.empty() || ec) return CString(name);
  std::string full = p.lexically_normal().string();
  // "/home/x/../y/" normalises to "/home/y/" and loses its last slash here; the root "/" keeps its
  // own.
  if (full.size() > 1 && full.back() == '/') full.pop_back();
  return CString(full.c_str());
}

[[noreturn]] void ThrowErrno(int err, const CString& name) {
  const LONG code = win::ErrorFromErrno(err);
  AfxThrowFileException(CFileException::OsErrorToException(code), code, name);
}

void FillStatus(const struct stat& st, CFileStatus& status) {
  status.m_ctime = st.st_ctime;
  status.m_mtime = st.st_mtime;
  status.m_atime = st.st_atime;
  status.m_size = ULONGLONG(st.st_size);
  BYTE a = 0;
  if (S_ISDIR(st.st_mode)) a |= CFile::directory;
  if (!(st.st_mode & S_IWUSR)) a |= CFile::readOnly;  // as Open refuses writing
  status.m_attribute = a;
}

}  // namespace

CFile::CFile(LPCTSTR fileName, UINT openFlags) {
  CFileException e;
  // e lives on this stack frame, so its contents are thrown again in an exception made with new,
  // which the catcher can Delete.
  if (!Open(fileName, openFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Uses Abort and not Close because a destructor must not throw. Virtual calls from here reach
// CFile's own version, even for a derived object.
CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
  Abort();
  // Set before anything can fail, so the name is known after a failed Open too.
  m_strFileName = FullPath(fileName);
  int flags = O_CLOEXEC;
  // The low two bits are a number, not separate flags: 0 reads, 1 writes, 2 does both.
  const bool reads = (openFlags & 3) != modeWrite, writes = (openFlags & 3) != modeRead;
  switch (openFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    default: flags |= O_RDWR; break;
  }
  // O_TRUNC is not used, as it would empty the file before the mode check below could refuse it.
  const bool truncate = (openFlags & modeCreate) && !(openFlags & modeNoTruncate);
  // The error is taken by value because MissingPart calls stat, which may overwrite errno.
  auto fail = [&](int err) {
    err = MissingPart(err, fileName);
    if (error) {
      error->m_lOsError = win::ErrorFromErrno(err);
      error->m_cause = CFileException::OsErrorToException(error->m_lOsError);
      error->m_strFileName = fileName;
    }
    return FALSE;
  };
  if (!fileName || !*fileName) return fail(ENOENT);
  // A folder is no file to open, as on Windows.
  struct stat st;
  if (stat(fileName, &st) == 0 && S_ISDIR(st.st_mode)) return fail(EACCES);
  // A file made by this call may be written whatever the mask left of its mode; one that
  // existed is cut only once its mode allows writing.
  bool made = false;
  int fd = -1;
  if (openFlags & modeCreate) {
    // O_EXCL makes success mean that this call created the file, which a plain O_CREAT would not
    // tell.
    fd = ::open(fileName, flags | O_CREAT | O_EXCL, 0666);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST) {
      fd = ::open(fileName, flags);
      // A dangling link counts as existing for O_EXCL but has nothing to open, so only creation
      // without O_EXCL can make its target.
      if (fd < 0 && errno == ENOENT) fd = ::open(fileName, flags | O_CREAT, 0666);  // a link to nothing yet
    }
  } else {
    fd = ::open(fileName, flags);
  }
  if (fd < 0) return fail(errno);
  // The owner's bits stand for the read-only attribute and the right to read: they refuse
  // root as well, who passes every check of the kernel.
  if (!made) {
    int err = 0;
    // Asks the descriptor, not the name, so the mode checked is that of the file really opened.
    // Only regular files are cut, since ftruncate fails on things such as pipes.
    if (fstat(fd, &st) != 0)
      err = errno;
    else if ((writes && !(st.st_mode & S_IWUSR)) || (reads && !(st.st_mode & S_IRUSR)))
      err = EACCES;
    else if (truncate && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)
      err = errno;
    // Kept in err because close may change errno.
    if (err) {
      ::close(fd);
      return fail(err);
    }
  }
  // Set only after every check has passed, so a failed Open leaves the object closed.
  m_hFile = fd;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (m_hFile == hFileNull) ThrowErrno(EBADF, m_strFileName);
  // A file read whole into fresh memory faults that memory in page by page; huge pages make
  // it a few faults. Only a hint: the bytes read are the same either way.
  if (count >= kHugeReadSize) {
    // madvise needs a page-aligned start, so the start is rounded up and the end down, leaving
    // only whole pages inside the buffer. Address 5000 with 8388608 bytes gives 8192 to 8392704.
    const auto first = (reinterpret_cast<std::uintptr_t>(buffer) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + count) & ~(kPage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
  UINT done = 0;
  // One read may deliver less than asked, so it repeats until count is reached or the file ends; a
  // result below count means the end was met.
  while (done < count) {
    ssize_t n = ::read(m_hFile, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // The object is known to be open here, so EBADF can only mean the wrong access mode and is
    // reported as denied access.
    if (n < 0) ThrowErrno(errno == EBADF ? EACCES : errno, m_strFileName);  // not opened for reading
    if (n == 0) break;
    done += UINT(n);
  }
  return done;
}

// Returns nothing because it either writes all count bytes or throws; bytes written before a
// failure stay in the file.
void CFile::Write(const void* buffer, UINT count) {
  if (m_hFile == hFileNull) ThrowErrno(EBADF, m_strFileName);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::write(m_hFile, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno == EBADF ? EACCES : errno, m_strFileName);  // not opened for writing
    // Without this a write that makes no progress would loop for ever.
    if (n == 0) ThrowErrno(ENOSPC, m_strFileName);
    done += UINT(n);
  }
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  int fd = m_hFile;
  // Forgotten before closing, so that even when this throws, the destructor does not close a
  // number the system may have given to another file.
  m_hFile = hFileNull;
  // On Linux the descriptor is already released when close reports EINTR, so that is no failure
  // and must not be retried.
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno, m_strFileName);
}

void CFile::Abort() {
  if (m_hFile == hFileNull) return;
  ::close(m_hFile);
  m_hFile = hFileNull;
}

ULONGLONG CFile::GetLength() const {
  struct stat st;
  // A closed object makes no system call, so errno would be stale and EBADF is given instead.
  if (m_hFile == hFileNull || fstat(m_hFile, &st) != 0) ThrowErrno(m_hFile == hFileNull ? EBADF : errno, m_strFileName);
  return ULONGLONG(st.st_size);
}

BOOL CFile::GetStatus(CFileStatus& status) const {
  status = CFileStatus{};
  struct stat st;
  // Reports failure by FALSE, with status already reset to its defaults, and does not throw.
  if (m_hFile == hFileNull || fstat(m_hFile, &st) != 0) return FALSE;
  FillStatus(st, status);
  // A longer path is cut to fit with its closing zero; "%s" keeps percent signs in the name from
  // being read as formats.
  std::snprintf(status.m_szFullName, sizeof status.m_szFullName, "%s", (LPCTSTR)m_strFileName);
  return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR fileName, CFileStatus& status) {
  status = CFileStatus{};
  struct stat st;
  // stat follows links, so the size and times are the target's, while the name stored below is the
  // link's own.
  if (!fileName || stat(fileName, &st) != 0) return FALSE;
  FillStatus(st, status);
  std::snprintf(status.m_szFullName, sizeof status.m_szFullName, "%s", (LPCTSTR)FullPath(fileName));
  return TRUE;
}

void CFile::Remove(LPCTSTR fileName) {
  struct stat st;
  // lstat looks at the link itself, so a link to a folder can be removed while a real folder is
  // refused.
  if (fileName && lstat(fileName, &st) == 0 && S_ISDIR(st.st_mode)) ThrowErrno(EACCES, fileName);
  // A null name is reported as a missing file; for others MissingPart tells a missing file from a
  // missing folder.
  if (!fileName || ::unlink(fileName) != 0) ThrowErrno(fileName ? MissingPart(errno, fileName) : ENOENT, fileName);
}
