/*
 * Cuts paths and web addresses at the last separator, and wraps file and shell calls so that a
 * failure comes back as a return value. Reading and writing throw MFC exceptions inside their own
 * try block, where a single handler closes the file, reports through ShowFormattedError and
 * deletes the exception.
 */
#include "Utility.h"

#include <cstdlib>

#include "platform/mfc/afxwin.h"
#include "platform/win/shell.h"

void ShowFormattedError(CString format, CString argument) {
  CString message;
  message.Format(format, static_cast<LPCTSTR>(argument));
  AfxMessageBox(message, MB_ICONERROR);
}

CString FolderWithSlash(CString path) {
  int slash = path.ReverseFind('/');
  return slash < 0 ? CString() : path.Left(slash + 1);
}

CString FileNamePart(CString path) {
  int slash = path.ReverseFind('/');
  CString name = slash < 0 ? path : path.Mid(slash + 1);
  name.MakeLower();
  return name;
}

CString ExtensionPart(CString path) {
  int dot = path.ReverseFind('.');
  CString extension = dot < 0 ? path : path.Mid(dot);
  extension.MakeLower();
  return extension;
}

CString UrlWithoutQuery(CString url) {
  int mark = url.ReverseFind('?');
  return mark < 0 ? url : url.Left(mark);
}

CString QueryValue(CString url, CString key) {
  int mark = url.ReverseFind('?');
  CString query = mark < 0 ? url : url.Mid(mark + 1);
  int at = query.Find(key + "=");
  if (at < 0) return CString();
  // With query "f=a.xls&l=1" and key "f", at is 0, start 2 and end 7, so five characters, "a.xls",
  // are returned.
  int start = at + key.GetLength() + 1;
  int end = query.Find('&', start);
  return end < 0 ? query.Mid(start) : query.Mid(start, end - start);
}

BYTE* ReadWholeFile(CString path, DWORD* length) {
  CFile file;
  BYTE* block = nullptr;
  try {
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error))
      AfxThrowFileException(error.m_cause, error.m_lOsError, path);
    CFileStatus status;
    if (!file.GetStatus(status)) AfxThrowFileException(CFileException::genericException, -1, path);
    // The block's size, four bytes more than the file, must fit a 32-bit count.
    if (status.m_size > 0xFFFFFFFFull - 4) AfxThrowFileException(CFileException::genericException, -1, path);
    // The length is stored before the allocation and the read, so it can be set even when null is
    // returned; callers must test the pointer.
    DWORD size = DWORD(status.m_size);
    *length = size;
    // calloc supplies the four zero bytes after the content, and makes an empty file yield a real
    // block too.
    block = static_cast<BYTE*>(calloc(size_t(size) + 4, 1));
    if (!block) AfxThrowMemoryException();
    file.Read(block, size);
    file.Close();
    return block;
  } catch (CException* e) {
    file.Abort();
    ShowFormattedError("Unable to read file: %s", path);
    // block is still null if the failure came before the allocation, which free accepts.
    free(block);
    e->Delete();
    return nullptr;
  }
}

bool WriteWholeFile(CString path, const BYTE* data, DWORD length) {
  CFile file;
  try {
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error))
      AfxThrowFileException(error.m_cause, error.m_lOsError, path);
    file.Write(data, length);
    // Closed inside the try, so an error raised on closing also gives false.
    file.Close();
    return true;
  } catch (CException* e) {
    file.Abort();
    ShowFormattedError("Failed to write file %s", path);
    e->Delete();
    return false;
  }
}

bool OpenInBrowser(CString target) {
  HINSTANCE result = ShellExecuteA(nullptr, nullptr, target, nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success as a value above 32; the result is not a real handle.
  return std::int32_t(reinterpret_cast<INT_PTR>(result)) > 32;
}
