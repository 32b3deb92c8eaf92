// The document, the frame window and the view of Sievomar's one window. The document holds
// nothing and the frame adds only a status bar object that is never made a window; the view
// is the HTML view with the stub's input blocking and its four menu commands.
#pragma once

#include "platform/mfc/afxext.h"

class CSievomarDoc : public CDocument {
 protected:
  CSievomarDoc() = default;
  DECLARE_DYNCREATE(CSievomarDoc)
};

class CMainFrame : public CFrameWnd {
 protected:
  CMainFrame() = default;
  DECLARE_DYNCREATE(CMainFrame)

  CStatusBar m_wndStatusBar;
};

class CSievomarView : public CHtmlView {
 protected:
  CSievomarView();
  DECLARE_DYNCREATE(CSievomarView)

 public:
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnBeforeNavigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, CByteArray& postedData, LPCTSTR headers,
                         BOOL* cancel) override;
  // Saves a copy of the package file src where the user chooses; opens it when launch.
  void SaveFormCopy(CString src, BOOL launch);

 protected:
  afx_msg void OnGoHome();
  afx_msg void OnGoBack();
  afx_msg void OnGoForward();
  afx_msg void OnFilePrint();
  DECLARE_MESSAGE_MAP()
};

// The one view, set by its constructor; start-up sends it to the start page.
extern CSievomarView* g_pView;
