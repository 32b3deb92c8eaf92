// The class library's windows: message maps, CWnd, CDialog with dialog templates and data
// exchange, the application object and its start-up, message boxes, and the little of the
// graphics device interface that dialogs use. The windows are Qt widgets.
#pragma once

#include <bit>
#include <memory>
#include <vector>

#include "afx.h"
#include "platform/win/messagebox.h"
#include "platform/win/winuser.h"

// ----- graphics objects -----

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }

struct HBRUSH__ {
  COLORREF color;
};
using HBRUSH = HBRUSH__*;
struct HDC__;
using HDC = HDC__*;

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  operator LPRECT() { return this; }
};

// The framework's one message for all WM_CTLCOLORxxx, the kind of control in its handler's
// argument (CTLCOLOR_xxx).
constexpr UINT WM_CTLCOLOR = 0x0019;

// ----- message maps -----

#define afx_msg

class CCmdTarget;
class CWnd;
class CDC;
using AFX_PMSG = void (CCmdTarget::*)();

enum AfxSig : UINT {
  AfxSig_end = 0,
  AfxSig_vv,      // void ()
  AfxSig_vwl,     // void (UINT, LPARAM)
  AfxSig_hv,      // HCURSOR ()
  AfxSig_hDWw,    // HBRUSH (CDC*, CWnd*, UINT)
  AfxSig_bHELPINFO,  // BOOL (HELPINFO*)
  AfxSigCmd_v,    // void (), a command
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT nSig;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                     \
 protected:                                       \
  static const AFX_MSGMAP* GetThisMessageMap();   \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                              \
  {0, 0, 0, 0, AfxSig_end, nullptr}                                                    \
  }                                                                                    \
  ;                                                                                    \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                  \
  }

#define AFX_MSG_CAST(type, fn) std::bit_cast<AFX_PMSG>(static_cast<type>(fn))
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSig_vv, AFX_MSG_CAST(void (CWnd::*)(), &ThisClass::OnPaint)},
#define ON_WM_SYSCOMMAND() \
  {WM_SYSCOMMAND, 0, 0, 0, AfxSig_vwl, AFX_MSG_CAST(void (CWnd::*)(UINT, LPARAM), &ThisClass::OnSysCommand)},
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, 0, 0, AfxSig_hv, AFX_MSG_CAST(HCURSOR (CWnd::*)(), &ThisClass::OnQueryDragIcon)},
#define ON_WM_CTLCOLOR() \
  {WM_CTLCOLOR, 0, 0, 0, AfxSig_hDWw, AFX_MSG_CAST(HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), &ThisClass::OnCtlColor)},
#define ON_WM_HELPINFO() \
  {WM_HELP, 0, 0, 0, AfxSig_bHELPINFO, AFX_MSG_CAST(BOOL (CWnd::*)(HELPINFO*), &ThisClass::OnHelpInfo)},
#define ON_COMMAND(id, memberFxn) {WM_COMMAND, 0, UINT(id), UINT(id), AfxSigCmd_v, static_cast<AFX_PMSG>(memberFxn)},
#define ON_BN_CLICKED(id, memberFxn) \
  {WM_COMMAND, BN_CLICKED, UINT(id), UINT(id), AfxSigCmd_v, static_cast<AFX_PMSG>(memberFxn)},

class CCmdTarget : public CObject {
 public:
  // Runs the handler of command id with notification code; answers whether one was found.
  virtual BOOL OnCmdMsg(UINT id, int code);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ----- graphics device interface -----

class CGdiObject : public CObject {};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  ~CBrush() override { DeleteObject(); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL DeleteObject();
  HBRUSH GetSafeHandle() const { return m_hObject.get(); }
  operator HBRUSH() const { return m_hObject.get(); }

 private:
  std::unique_ptr<HBRUSH__> m_hObject;
};

// A device context: draws on a window while it paints.
class CDC : public CObject {
 public:
  CDC();
  ~CDC() override;
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon);
  void FillSolidRect(const RECT* rect, COLORREF color);
  static CDC* FromHandle(HDC dc);

 protected:
  HDC m_hDC = nullptr;
};

// BeginPaint and EndPaint of a window, inside its WM_PAINT.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
};

// ----- windows -----

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(HWND hwnd);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual BOOL DestroyWindow();

  BOOL IsIconic() const;
  BOOL IsWindowVisible() const;
  BOOL ShowWindow(int showCommand);
  void UpdateWindow();
  void Invalidate(BOOL erase = TRUE);
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  void GetClientRect(LPRECT rect) const;
  void SetWindowText(LPCTSTR text);
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const { return m_nID; }
  CWnd* SetFocus();

  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // Document/view windows (winfrm.cpp): a message of this window or one inside it, before it
  // is dispatched (TRUE swallows it); the menu bar (null removes it); the placement.
  virtual BOOL PreTranslateMessage(MSG* msg);
  BOOL SetMenu(class CMenu* menu);
  BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void DoDataExchange(class CDataExchange* dx);
  LRESULT Default();  // the default processing of the message being handled

  afx_msg void OnPaint();
  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg BOOL OnHelpInfo(HELPINFO* info);

 private:
  friend class CDialog;
  friend struct AfxWindowAccess;
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Message> m_messages;  // the messages being handled, innermost last
  int m_nID = 0;
  HICON m_icons[2] = {nullptr, nullptr};
  std::vector<std::unique_ptr<CWnd>> m_children;  // a dialog's controls, in template order
  bool m_bOwnsWindow = false;  // the window was made for this object and goes with it
};

// The data exchange between a dialog's controls and its members.
class CDataExchange {
 public:
  CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd) {}
  HWND PrepareEditCtrl(int id);
  HWND PrepareCtrl(int id);
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  void EndDialog(int result);

 protected:
  virtual void OnOK();
  virtual void OnCancel();
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  UINT m_nIDHelp = 0;
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

 private:
  int m_nModalResult = -1;
  bool m_bEnded = false;
  DECLARE_MESSAGE_MAP()
};

// ----- the application -----

class CWinThread : public CCmdTarget {
 public:
  CWnd* m_pMainWnd = nullptr;
  virtual BOOL InitInstance();
  virtual int Run();  // the message loop, then ExitInstance
  virtual int ExitInstance();

 protected:
  int m_nExitCode = 0;  // the quit code of the message loop
};

class CWinApp : public CWinThread {
 public:
  // Without a name, start-up names the application (SetCurrentHandles).
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;

  // Start-up's naming, before InitInstance: an application constructed without a name takes
  // the string AFX_IDS_APP_TITLE of the program's resources, or else the executable name.
  void SetCurrentHandles();
  // With no main window after InitInstance there is nothing to wait for: the program ends.
  int Run() override;
  // Texts of the framework, allocated with malloc; a program that replaces one frees it first.
  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;        // the program file's whole name (no executable suffix here)
  LPCTSTR m_pszHelpFilePath = nullptr;   // the program file's path with ".HLP" appended
  LPCTSTR m_pszRegistryKey = nullptr;
  LPCTSTR m_pszProfileName = nullptr;

  // The per-user profile: HKEY_CURRENT_USER\Software\<key>\<profile name>; the profile name is
  // the application name at this call.
  void SetRegistryKey(LPCTSTR key);
  UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
  BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);

  BOOL Enable3dControlsStatic() { return TRUE; }  // the controls look three-dimensional already
  HICON LoadIcon(UINT id) const;
  virtual int DoMessageBox(LPCTSTR prompt, UINT type, UINT helpId);

  // Documents (doctempl.cpp): the application keeps the templates it is given.
  void AddDocTemplate(class CDocTemplate* docTemplate);
  void ParseCommandLine(class CCommandLineInfo& info);
  BOOL ProcessShellCommand(CCommandLineInfo& info);
  afx_msg void OnFileNew();
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
void AfxPostQuitMessage(int exitCode);

// The framework's start-up: the application object's InitInstance, then the message loop
// and ExitInstance, or ExitInstance alone when InitInstance answers FALSE. Answers the exit
// code. Makes the Qt application object when there is none; that object then takes the end
// of the user's session (SIGTERM, SIGHUP, SIGINT) as WM_CLOSE to the main window (a dialog
// ends as by its close box), or to the main window that comes next where there is none yet.
int AfxWinMain(int argc, char** argv);
