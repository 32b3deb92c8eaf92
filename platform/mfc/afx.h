// The class library's basics: the 8-bit string class, the file class and the exception family.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/wintypes.h"

using TCHAR = char;
using LPTSTR = char*;
using LPCTSTR = const char*;
using ULONGLONG = std::uint64_t;

// 8-bit text in the ANSI code page. Searching and lower-casing go character by character in
// that code page (the C run time's multibyte functions).
class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(LPCTSTR text);  // null is the empty text
  CString(LPCTSTR text, int length);
  explicit CString(TCHAR ch, int repeat = 1);

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCTSTR text);
  CString& operator=(TCHAR ch);
  CString& operator+=(const CString& text);
  CString& operator+=(LPCTSTR text);
  CString& operator+=(TCHAR ch);

  int GetLength() const { return int(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  TCHAR GetAt(int index) const { return s_[size_t(index)]; }
  TCHAR operator[](int index) const { return s_[size_t(index)]; }
  void SetAt(int index, TCHAR ch) { s_[size_t(index)] = ch; }
  operator LPCTSTR() const { return s_.c_str(); }

  int Compare(LPCTSTR text) const;
  int CompareNoCase(LPCTSTR text) const;  // letter case ignored in the ANSI code page

  // Byte positions; -1 when absent.
  int Find(TCHAR ch, int start = 0) const;
  int Find(LPCTSTR sub, int start = 0) const;
  int ReverseFind(TCHAR ch) const;

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  CString& MakeLower();

  // printf-style; pass strings as LPCTSTR.
  void Format(LPCTSTR format, ...);

  LPTSTR GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

 private:
  std::string s_;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);
inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCTSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCTSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

class CObject {
 public:
  virtual ~CObject() = default;
};

// Thrown as pointers; the catcher releases the object with Delete().
class CException : public CObject {
 public:
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
  void Delete();

 protected:
  BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
 public:
  using CException::CException;
};

class CUserException : public CException {
 public:
  using CException::CException;
};

class CFileException : public CException {
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };
  explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr);
  // The cause of a Windows error code (ERROR_FILE_NOT_FOUND is fileNotFound...); a code
  // that names no file failure is genericException.
  static int OsErrorToException(LONG osError);

  int m_cause;
  LONG m_lOsError;  // the Windows error code
  CString m_strFileName;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCTSTR fileName = nullptr);
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowUserException();

struct CFileStatus {
  std::int64_t m_ctime = 0;  // seconds since 1970
  std::int64_t m_mtime = 0;
  std::int64_t m_atime = 0;
  ULONGLONG m_size = 0;
  BYTE m_attribute = 0;
  char m_szFullName[4096] = {};
};

// The framework's file class on a file descriptor. Failures throw CFileException*.
class CFile : public CObject {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum Attribute : BYTE { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04,
                          directory = 0x10, archive = 0x20 };
  static constexpr int hFileNull = -1;

  CFile() = default;
  CFile(LPCTSTR fileName, UINT openFlags);  // throws on failure
  ~CFile() override;                        // closes a file still open, ignoring errors
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual void Close();
  virtual void Abort();  // closes without throwing
  virtual ULONGLONG GetLength() const;
  BOOL GetStatus(CFileStatus& status) const;
  CString GetFilePath() const { return m_strFileName; }  // the full path

  static BOOL GetStatus(LPCTSTR fileName, CFileStatus& status);
  static void Remove(LPCTSTR fileName);

  int m_hFile = hFileNull;

 protected:
  CString m_strFileName;
};
