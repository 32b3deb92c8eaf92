#include "stub/SievomarApp.h"

#include "common/Utility.h"
#include "platform/mfc/afxres.h"

BEGIN_MESSAGE_MAP(CSievomarApp, CWinApp)
  ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
END_MESSAGE_MAP()

CSievomarApp::CSievomarApp() = default;

CSievomarApp::~CSievomarApp() = default;

CSievomarApp theApp;

// The help path is the program's own path with ".HLP" appended, so its folder is the
// program's. This machine's paths keep their letter case.
CString CSievomarApp::GetProgramFolder() {
  CString helpPath = m_pszHelpFilePath;
  CString folder = FolderWithSlash(helpPath);
  if (folder.IsEmpty()) {
    ShowFormattedError("Windows Error - cannot determine Vovovar Eduvuviz file path \n\nHelp path is: %s", helpPath);
    return CString();
  }
  return folder;
}
