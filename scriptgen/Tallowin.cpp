#include "Tallowin.h"

#include "TallowinDlg.h"

BEGIN_MESSAGE_MAP(CTallowinApp, CWinApp)
END_MESSAGE_MAP()

CTallowinApp::CTallowinApp() : CWinApp("Tallowin") {}

CTallowinApp::~CTallowinApp() = default;

CTallowinApp theApp;

BOOL CTallowinApp::InitInstance() {
  Enable3dControlsStatic();
  SetRegistryKey("Gallowmere");
  CTallowinDialog dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // No message loop of our own: the program ends with the dialog.
  return FALSE;
}
