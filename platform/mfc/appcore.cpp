// The application object: the message loop, the program's names, the per-user profile and
// the framework's start-up.
#include "afxwin.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "afxres.h"
#include "afxwin_p.h"
#include "platform/browser/engine.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "platform/win/session.h"

using namespace afximpl;

CWinApp* afximpl::g_app = nullptr;

namespace {

bool g_inRun = false;
bool g_quitPosted = false;
int g_quitCode = 0;
bool g_sessionEnded = false;  // before there was a main window to close

// The end of the user's session closes the main window, as on Windows; a main window
// still to come is closed once it shows. Boxes and dialogs that are open end first, as by
// their close box (a box without one answers 0), and the window closes once their loops have
// returned: a window must not go while a dialog it owns still runs.
void EndSession() {
  if (QApplication::activeModalWidget()) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isModal() && dialog->isVisible())
        dialog->done(QDialog::Rejected);
    QTimer::singleShot(20, &EndSession);
    return;
  }
  CWnd* main = AfxGetMainWnd();
  if (main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
  else g_sessionEnded = true;
}

char* Dup(const char* s) { return s ? strdup(s) : nullptr; }
void Free(LPCTSTR& s) {
  std::free(const_cast<char*>(s));
  s = nullptr;
}

}  // namespace

// ----- the application -----

BOOL CWinThread::InitInstance() { return TRUE; }

bool afximpl::TakeSessionEnd() { return std::exchange(g_sessionEnded, false); }

int CWinThread::Run() {
  if (m_pMainWnd && m_pMainWnd->GetSafeHwnd() && TakeSessionEnd()) m_pMainWnd->SendMessage(WM_CLOSE);
  if (!g_quitPosted && qApp) {
    g_inRun = true;
    m_nExitCode = QCoreApplication::exec();
    g_inRun = false;
  } else {
    m_nExitCode = g_quitCode;
  }
  return ExitInstance();
}

int CWinThread::ExitInstance() { return m_nExitCode; }

void AfxPostQuitMessage(int exitCode) {
  g_quitPosted = true;
  g_quitCode = exitCode;
  if (g_inRun) QCoreApplication::exit(exitCode);
}

namespace {

std::string ProgramPath() {
  std::string path = win::ModuleFileName();
  return path.empty() ? std::string("program") : path;
}

}  // namespace

// The executable suffix is empty here, so the whole file name is the executable name: a dot
// in it is part of the name ("Book-1.0" stays "Book-1.0").
CWinApp::CWinApp(LPCTSTR appName) {
  g_app = this;
  std::string path = ProgramPath();
  m_pszExeName = Dup(path.substr(path.rfind('/') + 1).c_str());
  m_pszHelpFilePath = Dup((path + ".HLP").c_str());
  m_pszAppName = Dup(appName);
}

void CWinApp::SetCurrentHandles() {
  if (m_pszAppName) return;
  const char* title = afxres::FindString(AFX_IDS_APP_TITLE);
  m_pszAppName = Dup(title ? title : m_pszExeName);
}

int CWinApp::Run() {
  if (!m_pMainWnd) AfxPostQuitMessage(0);
  return CWinThread::Run();
}


CWinApp::~CWinApp() {
  Free(m_pszAppName);
  Free(m_pszExeName);
  Free(m_pszHelpFilePath);
  Free(m_pszRegistryKey);
  Free(m_pszProfileName);
  if (g_app == this) g_app = nullptr;
}

void CWinApp::SetRegistryKey(LPCTSTR key) {
  Free(m_pszRegistryKey);
  m_pszRegistryKey = Dup(key);
  Free(m_pszProfileName);
  m_pszProfileName = Dup(m_pszAppName);
}

HICON CWinApp::LoadIcon(UINT id) const {
  // Resource icons are shared and live as long as the program.
  static std::map<UINT, HICON> loaded;
  auto it = loaded.find(id);
  if (it != loaded.end()) return it->second;
  const char* file = afxres::FindIconFile(id);
  if (!file) return nullptr;
  QIcon icon(QString::fromUtf8(file));
  if (icon.isNull()) return nullptr;
  return loaded[id] = new HICON__{icon};
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

int AfxWinMain(int argc, char** argv) {
  static int s_argc;
  static char** s_argv;
  std::unique_ptr<QApplication> app;
  if (!qApp) {
    s_argc = argc;
    s_argv = argv;
    // What the web engine must know before the application object exists: the namespaces
    // and, for root alone, the sandbox.
    win::InitAnsiCodePage();
    browser::PrepareEngine();
    app = std::make_unique<QApplication>(s_argc, s_argv);
    win::InitAnsiCodePage();  // the application object has set the locale again
    win::OnSessionEnd(&EndSession);
  }
  // The framework ends the program when the main window goes, not when the last window does.
  QApplication::setQuitOnLastWindowClosed(false);
  CWinApp* theApp = AfxGetApp();
  if (!theApp) return -1;
  theApp->SetCurrentHandles();
  if (const afxres::VersionInfo* v = afxres::FindVersion(VS_VERSION_INFO)) {
    for (const auto& [name, value] : v->strings)
      if (name == "ProductVersion") QCoreApplication::setApplicationVersion(QString::fromStdString(value));
  }
  if (!theApp->InitInstance()) {
    if (theApp->m_pMainWnd) theApp->m_pMainWnd->DestroyWindow();
    return theApp->ExitInstance();
  }
  return theApp->Run();
}

// ----- the per-user profile in the registry -----

namespace {

// HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>.
std::string SectionKey(const CWinApp& app, LPCTSTR section) {
  return std::string("Software\\") + app.m_pszRegistryKey + "\\" + (app.m_pszProfileName ? app.m_pszProfileName : "") +
         "\\" + (section ? section : "");
}

}  // namespace

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
  if (!m_pszRegistryKey) return UINT(defaultValue);  // the settings file of older programs is not kept here
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(*this, section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return UINT(defaultValue);
  DWORD type = 0, value = 0, size = sizeof value;
  LONG rc = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? UINT(value) : UINT(defaultValue);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  if (!m_pszRegistryKey) return FALSE;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey(*this, section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return FALSE;
  DWORD data = DWORD(value);
  LONG rc = RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}
