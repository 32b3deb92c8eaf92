// The pages drive the stub through navigation alone: a form request saves a copy of one of
// the package's spreadsheet forms, a link to one of its programs starts it, a link to a PDF
// file opens it with its reader. Each of them keeps the page that asked on show.
#include <algorithm>
#include <cstdlib>

#include "common/Utility.h"
#include "platform/mfc/afxdlgs.h"
#include "platform/win/process.h"
#include "platform/win/shell.h"
#include "stub/DataBlocks.h"
#include "stub/SievomarApp.h"
#include "stub/SievomarView.h"

namespace {

// The action of the packaged form pages: a mark that the stub recognises, never opened.
const char FormRequestUrl[] = "http://forms.example.com/";

// The name of the first package file called text in any letter case, as the file table
// spells it; "" for none. Only bare names are files of the extraction folder.
CString PackageFileNamed(const CString& text) {
  if (text.IsEmpty() || FileTableIsUnmerged()) return CString();
  const DWORD count = FileTableFileCount();
  for (DWORD i = 0; i < count && i < MaxFileTableEntries; ++i) {
    const FileTableEntry entry = FileTableEntryAt(i);
    const CString name = FileTableEntryName(entry);
    if (IsBareFileName(entry, name) && name.CompareNoCase(text) == 0) return name;
  }
  return CString();
}

}  // namespace

void CSievomarView::OnBeforeNavigate2(LPCTSTR lpszURL, DWORD, LPCTSTR, CByteArray&, LPCTSTR, BOOL* pbCancel) {
  const CString url = lpszURL;
  if (UrlWithoutQuery(url) == FormRequestUrl) {
    *pbCancel = TRUE;
    // The values as the page sent them: a name the browser encoded names no file.
    const CString f = QueryValue(url, "f");
    const CString l = QueryValue(url, "l");
    const CString name = PackageFileNamed(f);
    if (name.IsEmpty()) {
      AfxMessageBox("No form selected", MB_ICONERROR);
      return;
    }
    SaveFormCopy(theApp.m_strTempFolder + name, l == "1");
    return;
  }
  const CString kind = ExtensionPart(url);
  if (kind == ".exe") {
    *pbCancel = TRUE;
    // Only a program of the package starts, whatever folder or site the link names.
    const int cut = std::max(url.ReverseFind('/'), url.ReverseFind('\\'));
    const CString name = PackageFileNamed(url.Mid(cut + 1));
    if (!name.IsEmpty()) {
      const CString program = theApp.m_strTempFolder + name;
      _spawnl(_P_NOWAIT, program, program, static_cast<const char*>(nullptr));
    }
    return;
  }
  if (kind == ".pdf") {
    *pbCancel = TRUE;
    if (!OpenInBrowser(url)) AfxMessageBox("Failed to activate PDF file reader", MB_ICONERROR);
  }
}

void CSievomarView::SaveFormCopy(CString src, BOOL launch) {
  CFileDialog dlg(FALSE, ".xls", FileNamePart(src), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  "Spreadsheet Files (*.xls)|*.xls||", this);
  dlg.m_ofn.lpstrTitle = "Select where to save the new form";
  if (dlg.DoModal() != IDOK) return;
  const CString path = dlg.GetPathName();

  DWORD length = 0;
  BYTE* bytes = ReadWholeFile(src, &length);
  if (!bytes) return;
  const bool written = WriteWholeFile(path, bytes, length);
  std::free(bytes);
  if (!written) return;

  if (!launch) {
    AfxMessageBox("New form generated and saved", MB_ICONINFORMATION);
    return;
  }
  // The default action of the copy's type, as the desktop has it.
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.lpFile = path;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteEx(&info)) AfxMessageBox("Failed to launch your Spreadsheet program", MB_ICONERROR);
}
