// The one dialog of Tallowin: the autoresponder address and the button that writes the script.
#pragma once

#include "platform/mfc/afxwin.h"
#include "resource.h"

class CTallowinDialog : public CDialog {
 public:
  explicit CTallowinDialog(CWnd* parent = nullptr);
  ~CTallowinDialog() override;

  enum { IDD = IDD_TALLOWIN_DIALOG };
  CString m_strEmail;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnGenerateScript();

  HICON m_hIcon;
  CBrush m_brush;

  DECLARE_MESSAGE_MAP()
};
