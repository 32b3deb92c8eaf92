// The stub's start-up and shutdown: the window, the terms prompt, the extraction folder and
// the clean-up at exit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/mfc/afx.h"
#include "platform/win/folderapi.h"
#include "platform/win/temppath.h"
#include "stub/DataBlocks.h"
#include "stub/SievomarApp.h"
#include "stub/SievomarView.h"
#include "stub/Terms.h"
#include "stub/resource.h"

// A FALSE return still leads to ExitInstance, so the clean-up there must cope with a start-up that
// stopped at any of these returns.
BOOL CSievomarApp::InitInstance() {
  Enable3dControlsStatic();
  LoadBranding();
  LoadTitleBlock();
  // The title has to be the application name before SetRegistryKey, because the profile values are
  // filed under it: acceptance of the terms then counts per title.
  std::free(const_cast<char*>(m_pszAppName));
  m_pszAppName = strdup(g_strEbookName);
  SetRegistryKey("Gallowmere");

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CSievomarDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CSievomarView)));
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  if (!ProcessShellCommand(cmdInfo)) return FALSE;

  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (m_pMainWnd->GetWindowPlacement(&placement) && placement.showCmd != SW_SHOWMAXIMIZED) {
    placement.showCmd = SW_SHOWMAXIMIZED;
    m_pMainWnd->SetWindowPlacement(&placement);
  }
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  if (FileTableShowMenu() == 0) m_pMainWnd->SetMenu(nullptr);
  m_pMainWnd->SetWindowText(g_strEbookName);

  // Set before the prompt, which picks its text by this flag.
  m_bPackageHasProgram = PackageHasProgram();
  if (GetProfileInt("LU", "Terms", 0) == 0) AskTermsAcceptance();

  char tempPath[264];
  const DWORD tempLength = GetTempPathA(sizeof tempPath, tempPath);
  // A longer path would not fit: the answer is then the size it needs, and the buffer unfilled.
  if (tempLength == 0 || tempLength >= sizeof tempPath) {
    AfxMessageBox("Error - unable to determine Windows TEMP directory", MB_ICONERROR);
    return FALSE;
  }
  // The seconds as a whole decimal number, also past the year 2038.
  CString folder;
  folder.Format("%stamblinot__%lld", tempPath, static_cast<long long>(std::time(nullptr)));
  BOOL created = CreateDirectoryA(folder, nullptr);
  // Only a name already taken is retried, three times at most: after tamblinot__N come
  // tamblinot__Nx, Nxx and Nxxx. Any other error ends the loop at once.
  for (int retry = 0; !created && retry < 3 && GetLastError() == DWORD(ERROR_ALREADY_EXISTS); ++retry) {
    folder += "x";
    created = CreateDirectoryA(folder, nullptr);
  }
  if (!created) {
    AfxMessageBox("Error - unable to create TEMP folder", MB_ICONERROR);
    return FALSE;
  }
  // Set only once the folder exists, so an empty value tells the clean-up that there is nothing to
  // delete. Names are appended straight after the slash.
  m_strTempFolder = folder + "/";

  if (!ExtractPackage()) {
    RemoveDirectoryA(folder);
    return FALSE;
  }
  if (m_strStartPage.IsEmpty()) {
    AfxMessageBox("No HTML file in ebook", MB_ICONERROR);
    DeleteExtractedFiles();
    RemoveDirectoryA(folder);
    return FALSE;
  }
  g_pView->Navigate2(m_strStartPage, 0, nullptr, nullptr, nullptr, 0);
  return TRUE;
}

// RemoveDirectoryA removes only an empty folder, so a file the reader put there keeps both itself
// and the folder.
int CSievomarApp::ExitInstance() {
  const int result = CWinApp::ExitInstance();
  DeleteExtractedFiles();
  if (!m_strTempFolder.IsEmpty()) RemoveDirectoryA(m_strTempFolder);
  return result;
}

// Any answer but Yes ends the process without ExitInstance. That leaves nothing behind, as the
// prompt comes before the folder is made, and the question returns next run.
void CSievomarApp::AskTermsAcceptance() {
  CString text = m_bPackageHasProgram ? SoftwareTermsText : EbookTermsText;
  text += "\n\n\nDo you accept these terms of use ?  (If you click Yes this message will not appear again)";
  if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) std::exit(1);
  WriteProfileInt("LU", "Terms", 1);
}

// Goes by the file table, not by what the folder holds, so files from elsewhere stay. Both table
// checks come before the folder check and exit with code 1 even if no folder was made.
void CSievomarApp::DeleteExtractedFiles() {
  if (FileTableIsUnmerged()) {
    AfxMessageBox("Stub not merged with form files", MB_ICONERROR);
    std::exit(1);
  }
  const DWORD count = FileTableFileCount();
  if (count == 0) {
    AfxMessageBox("There are no image files in the package", MB_ICONERROR);
    std::exit(1);
  }
  if (m_strTempFolder.IsEmpty()) return;
  for (DWORD i = 0; i < count && i < MaxFileTableEntries; ++i) {
    const FileTableEntry entry = FileTableEntryAt(i);
    const CString name = FileTableEntryName(entry);
    if (!IsBareFileName(entry, name)) continue;
    try {
      CFile::Remove(m_strTempFolder + name);
    } catch (CFileException* e) {
      // A file that is already gone must not stop the rest: without a start page, this method runs
      // a second time from ExitInstance.
      e->Delete();
    }
  }
}
