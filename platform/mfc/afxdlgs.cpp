/*
 * Shows a Qt file dialog set up from the fields of m_ofn, which a caller may still change between
 * construction and DoModal. The constructor points those fields at buffers inside the object.
 * DoModal reads them, converts text between the ANSI code page and QString, and after acceptance
 * stores the path in m_strPathName and in the file buffer. The folder of an accepted path is kept
 * for later dialogs of the process.
 */
#include "afxdlgs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include "platform/win/codepage.h"

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defExt, LPCTSTR fileName, DWORD flags,
                         LPCTSTR filter, CWnd* parentWnd)
    : m_ofn{}, m_bOpenFileDialog(openFileDialog), m_pParentWnd(parentWnd), m_strDefExt(defExt) {
  std::string f = filter ? filter : "";
  for (char& c : f)
    if (c == '|') c = '\0';
  // The length is given because the text now holds zero bytes: "A|*.a||" becomes "A\0*.a\0\0".
  m_strFilter = CString(f.data(), int(f.size()));
  if (fileName) std::snprintf(m_szFileName, sizeof m_szFileName, "%s", fileName);
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.lpstrFilter = filter ? static_cast<LPCTSTR>(m_strFilter) : nullptr;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.Flags = flags;
  m_ofn.lpstrDefExt = defExt ? static_cast<LPCTSTR>(m_strDefExt) : nullptr;
}

namespace {

// "description\0pattern\0...\0\0" as Qt's name filters, "description (patterns)".
QStringList NameFilters(LPCSTR filter) {
  QStringList out;
  if (!filter) return out;
  for (const char* p = filter; *p;) {
    QString desc = win::AnsiToQString(p);
    p += std::strlen(p) + 1;
    // A description without a pattern ends the list.
    if (!*p) break;
    QString patterns = win::AnsiToQString(p).replace(';', ' ');
    p += std::strlen(p) + 1;
    QString shown = desc.trimmed();
    // "Text" with "*.txt;*.log" becomes "Text (*.txt *.log)"; a description that already ends in
    // its pattern is not given it twice.
    if (!shown.endsWith("(" + patterns + ")")) shown += " (" + patterns + ")";
    out << shown;
  }
  return out;
}

// The folder of the last path chosen in a file dialog of this process.
QString& LastFolder() {
  static QString folder;
  return folder;
}

// The given folder; else the one last chosen, while it exists; else the current folder. Never
// what Qt remembers in its settings, which every Qt program shares.
QString StartFolder(LPCSTR initial) {
  if (initial && *initial) return win::AnsiToQString(initial);
  if (!LastFolder().isEmpty() && QFileInfo(LastFolder()).isDir()) return LastFolder();
  return QDir::currentPath();
}

}  // namespace

INT_PTR CFileDialog::DoModal() {
  if (!qApp) return IDCANCEL;
  // The first owner found wins: the explicit one, the parent, the active modal window, the main
  // window.
  HWND owner = m_ofn.hwndOwner;
  if (!owner && m_pParentWnd) owner = m_pParentWnd->m_hWnd;
  if (!owner) owner = QApplication::activeModalWidget();
  if (!owner && AfxGetMainWnd()) owner = AfxGetMainWnd()->m_hWnd;
  QString title = m_ofn.lpstrTitle ? win::AnsiToQString(m_ofn.lpstrTitle)
                                   : QString(m_bOpenFileDialog ? "Open" : "Save As");
  QFileDialog dlg(owner, title);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setWindowModality(Qt::ApplicationModal);
  dlg.setDirectory(StartFolder(m_ofn.lpstrInitialDir));
  if (m_bOpenFileDialog) {
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
  } else {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  }
  if (m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt) dlg.setDefaultSuffix(win::AnsiToQString(m_ofn.lpstrDefExt));
  QStringList filters = NameFilters(m_ofn.lpstrFilter);
  if (!filters.isEmpty()) dlg.setNameFilters(filters);
  if (m_ofn.lpstrFile && *m_ofn.lpstrFile) dlg.selectFile(win::AnsiToQString(m_ofn.lpstrFile));
  // Cancelling leaves the stored path, the buffer and the last folder untouched.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
  const QString chosen = dlg.selectedFiles().first();
  LastFolder() = QFileInfo(chosen).absolutePath();
  std::string path = win::QStringToAnsi(chosen);
  m_strPathName = path.c_str();
  // A path too long for the buffer is cut here, while m_strPathName keeps all of it.
  if (m_ofn.lpstrFile && m_ofn.nMaxFile) std::snprintf(m_ofn.lpstrFile, m_ofn.nMaxFile, "%s", path.c_str());
  return IDOK;
}

CString CFileDialog::GetFileName() const {
  int slash = m_strPathName.ReverseFind('/');
  return slash < 0 ? m_strPathName : m_strPathName.Mid(slash + 1);
}
