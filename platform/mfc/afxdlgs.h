// The common file dialog, as a Qt file dialog of its own (never the desktop's), so that it
// behaves the same on every desktop.
#pragma once

#include "afxwin.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  LPCSTR lpstrFilter;  // pairs of description and pattern, each ended by a zero byte
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  LPCSTR lpstrDefExt;
};

class CFileDialog : public CCmdTarget {
 public:
  // filter: "description|pattern|...||", patterns separated by ";".
  CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
              CWnd* parentWnd = nullptr);
  virtual INT_PTR DoModal();  // IDOK or IDCANCEL
  CString GetPathName() const { return m_strPathName; }
  CString GetFileName() const;

  OPENFILENAMEA m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  CWnd* m_pParentWnd;
  CString m_strFilter;  // zero bytes in place of "|"
  CString m_strDefExt;
  char m_szFileName[4096] = {};
  CString m_strPathName;
};
