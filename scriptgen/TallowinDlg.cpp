/*
 * Takes an address from the user, builds a script from it and saves the script to a file. The
 * button's handler drives it all: the edit text goes through DoDataExchange into m_strEmail, then
 * into FillScriptTemplate, and the result goes to the path picked in a save dialog. The other
 * handlers only paint the window and mute help.
 */
#include "TallowinDlg.h"

#include <string>

#include "ScriptTemplate.h"
#include "common/Utility.h"
#include "platform/mfc/afxdlgs.h"

CTallowinDialog::CTallowinDialog(CWnd* parent) : CDialog(IDD, parent) {
  m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CTallowinDialog::~CTallowinDialog() = default;

void CTallowinDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_EMAIL, m_strEmail);
}

BEGIN_MESSAGE_MAP(CTallowinDialog, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_CTLCOLOR()
  ON_WM_HELPINFO()
  ON_BN_CLICKED(IDC_GENERATE_SCRIPT, &CTallowinDialog::OnGenerateScript)
END_MESSAGE_MAP()

BOOL CTallowinDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  m_brush.CreateSolidBrush(RGB(255, 255, 255));
  return TRUE;
}

void CTallowinDialog::OnSysCommand(UINT id, LPARAM lParam) { CDialog::OnSysCommand(id, lParam); }

void CTallowinDialog::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // Centres the icon, rounding up: a 37 pixel client area and a 32 pixel icon give (37 - 32 + 1)
    // / 2 = 3.
    int x = (rect.Width() - cxIcon + 1) / 2;
    int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CTallowinDialog::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

// The dialog and its controls share this brush, so it must live as long as the window.
HBRUSH CTallowinDialog::OnCtlColor(CDC*, CWnd*, UINT) { return m_brush; }

BOOL CTallowinDialog::OnHelpInfo(HELPINFO*) { return TRUE; }

void CTallowinDialog::OnGenerateScript() {
  if (!UpdateData(TRUE)) return;
  // The script is made before the user chooses where it goes.
  std::string script = FillScriptTemplate(static_cast<LPCTSTR>(m_strEmail));
  CFileDialog dlg(FALSE, ".php", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "PHP Files (*.php)|*.php||");
  dlg.m_ofn.lpstrTitle = "Select where to save your script";
  // Cancel returns before OnOK, so the dialog stays open with its text.
  if (dlg.DoModal() != IDOK) return;
  CString path = dlg.GetPathName();
  if (WriteWholeFile(path, reinterpret_cast<const BYTE*>(script.data()), DWORD(script.size())))
    AfxMessageBox("Script generated successfully", MB_ICONINFORMATION);
  // Runs after a failed write too; only the success message depends on the result.
  OnOK();
}
