// The application object of Sievomar: the extraction folder, the start page and whether the
// package holds a program, which the document, the view and the start-up share.
#pragma once

#include "platform/mfc/afxwin.h"

class CSievomarApp : public CWinApp {
 public:
  // No name of its own: start-up takes the string resource AFX_IDS_APP_TITLE ("Ebook").
  CSievomarApp();
  ~CSievomarApp() override;

  // The folder of the running program, with its trailing "/", found from the help path; ""
  // after an error box when the help path has no folder.
  CString GetProgramFolder();

  // Start-up: the window, the terms prompt where due, the extraction folder, the package
  // written into it and the view sent to the start page. FALSE after a box that says why.
  BOOL InitInstance() override;
  // Deletes the package files and the extraction folder; the framework's exit code.
  int ExitInstance() override;
  // Returns only when the reader accepts the terms; otherwise ends the process with code 1.
  void AskTermsAcceptance();
  // Deletes the package's files from the extraction folder, and nothing else. An unmerged or
  // empty file table ends the process with code 1 after a box.
  void DeleteExtractedFiles();

  // Writes every file of the package into m_strTempFolder, pages rebranded, and chooses
  // m_strStartPage. FALSE after a box that says why; files written before stay.
  BOOL ExtractPackage();
  // TRUE when the package holds a file whose extension is ".exe"; reads the table alone.
  BOOL PackageHasProgram();

  CString m_strStartPage;   // the start page's full path; "" until extraction picks one
  CString m_strTempFolder;  // the extraction folder, ending with "/"; "" until it is made
  BOOL m_bPackageHasProgram = FALSE;

  DECLARE_MESSAGE_MAP()
};

extern CSievomarApp theApp;
