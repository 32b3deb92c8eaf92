#include "platform/mfc/afxwin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/mfc/afxres.h"
#include "platform/testsupport/testsupport.h"
#include "platform/win/registry.h"

namespace {

DWORD ReadDword(const char* path, const char* name) {
  HKEY key = nullptr;
  DWORD value = 0xDEAD, type = 0, size = sizeof value;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xDEAD;
  RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return type == REG_DWORD ? value : 0xDEAD;
}

TEST(WinAppProfile, LivesUnderTheRegistryKeyAndTheNameAtThatTime) {
  CWinApp app("First Title");
  EXPECT_EQ(app.GetProfileInt("LU", "Terms", 7), 7u);  // no registry key yet
  // A program renames itself before it sets the key; the profile takes the new name.
  std::free(const_cast<char*>(app.m_pszAppName));
  app.m_pszAppName = strdup("Ebook");
  app.SetRegistryKey("Gallowmere");
  EXPECT_STREQ(app.m_pszProfileName, "Ebook");
  EXPECT_EQ(app.GetProfileInt("LU", "Terms", 0), 0u);
  EXPECT_TRUE(app.WriteProfileInt("LU", "Terms", 1));
  EXPECT_EQ(app.GetProfileInt("LU", "Terms", 0), 1u);
  EXPECT_EQ(ReadDword("Software\\Gallowmere\\Ebook\\LU", "Terms"), 1u);
  EXPECT_EQ(app.GetProfileInt("LU", "Other", 5), 5u);
}

TEST(File, RemoveThrowsTheFileExceptionOfTheCause) {
  std::string dir = testsupport::TestDir();
  std::string file = testsupport::WriteFile(dir + "/gone.txt", "x");
  EXPECT_NO_THROW(CFile::Remove(file.c_str()));
  struct Case {
    std::string path;
    int cause;
  };
  for (const Case& c : {Case{file, CFileException::fileNotFound}, Case{dir, CFileException::accessDenied},
                        Case{dir + "/no folder/gone.txt", CFileException::badPath}}) {
    int cause = -1;
    try {
      CFile::Remove(c.path.c_str());
    } catch (CFileException* e) {
      cause = e->m_cause;
      EXPECT_STREQ(e->m_strFileName, c.path.c_str());
      e->Delete();
    }
    EXPECT_EQ(cause, c.cause) << c.path;
  }
}

// The mode bits decide, not who runs the program: root is refused as any user is, and a file
// refused for writing is not cut.
TEST(File, OpenRefusesWhatTheFileModeForbidsItsOwner) {
  struct Case {
    const char* what;
    mode_t mode;
    UINT flags;
    bool opens;
  };
  const Case cases[] = {
      {"read-only, for writing", 0444, CFile::modeWrite, false},
      {"read-only, created anew", 0444, CFile::modeCreate | CFile::modeWrite, false},
      {"read-only, for reading and writing", 0444, CFile::modeReadWrite, false},
      {"read-only, for reading", 0444, CFile::modeRead, true},
      {"unreadable, for reading", 0200, CFile::modeRead | CFile::shareDenyNone, false},
      {"unreadable, for reading and writing", 0200, CFile::modeReadWrite, false},
      {"unreadable, for writing", 0200, CFile::modeWrite, true},
  };
  for (const Case& c : cases) {
    const std::string path = testsupport::WriteFile(testsupport::TestDir() + "/file", "old");
    chmod(path.c_str(), c.mode);
    CFile file;
    CFileException error;
    EXPECT_EQ(file.Open(path.c_str(), c.flags, &error), c.opens ? TRUE : FALSE) << c.what;
    file.Abort();
    if (!c.opens) {
      EXPECT_EQ(error.m_cause, CFileException::accessDenied) << c.what;
      EXPECT_EQ(error.m_lOsError, ERROR_ACCESS_DENIED) << c.what;
      EXPECT_STREQ(error.m_strFileName, path.c_str()) << c.what;
    }
    chmod(path.c_str(), 0600);
    EXPECT_EQ(testsupport::ReadFile(path), "old") << c.what;
  }
}

// The executable suffix is empty: a dot in the program's name is no extension.
TEST(WinApp, TheExecutableNameIsTheWholeFileName) {
  const std::string folder = testsupport::TestDir() + "/Books 1.0";
  const std::string program = folder + "/The.Lighthouse.Keeper";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::string(BUILD_DIR) + "/platform/mfc/winapp_child", program);
  int status = -1;
  EXPECT_EQ(testsupport::Run("'" + program + "'", "", &status),
            "The.Lighthouse.Keeper\n" + program + ".HLP\nfound\nThe.Lighthouse.Keeper\n");
  EXPECT_EQ(status, 0);
}

const afxres::Resource kTestStrings[] = {{AFX_IDS_APP_TITLE, afxres::String{"Resource Title"}}};

// A name given to the constructor stays; without one, start-up takes the title string.
TEST(WinApp, StartUpNamesANamelessApplicationByItsTitleString) {
  CWinApp nameless;
  EXPECT_EQ(nameless.m_pszAppName, nullptr);
  nameless.SetCurrentHandles();
  EXPECT_STREQ(nameless.m_pszAppName, "Resource Title");
  CWinApp named("Given Name");
  named.SetCurrentHandles();
  EXPECT_STREQ(named.m_pszAppName, "Given Name");
}

// The framework's own InitInstance makes no window; the program then ends at once.
TEST(WinApp, WithoutAMainWindowTheProgramEnds) {
  int status = -1;
  testsupport::Run("timeout -s KILL 60 '" BUILD_DIR "/platform/mfc/winapp_child' nowindow", "", &status);
  EXPECT_EQ(status, 0);
}

// The start-up tells the web engine its namespaces before the application object exists,
// and turns the engine's sandbox off only for root, which it cannot start as.
TEST(WinApp, TheStartUpPreparesTheWebEngineBeforeTheApplicationObject) {
  int status = -1;
  const std::string said = testsupport::Run(
      "env -u QTWEBENGINE_CHROMIUM_FLAGS '" BUILD_DIR "/platform/mfc/winapp_child' startup", "", &status);
  EXPECT_EQ(said, std::string("namespace declared\n") + (geteuid() == 0 ? "sandbox off\n" : "sandbox on\n"));
  EXPECT_EQ(status, 0);
}

// ----- dialogs from templates -----

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// Odd coordinates, so that rounding shows.
afxres::DialogTemplate Placed(DWORD fontStyle, WORD points, const char* face) {
  return {kDialogStyle | fontStyle, 0, 0, 0, 185, 93, "Placed", points, face,
          {{"EDIT", 10, "", 3, 5, 41, 13, kChild | WS_BORDER | WS_TABSTOP, 0},
           {"BUTTON", 11, "Go", 101, 7, 50, 14, kChild | WS_TABSTOP, 0},
           {"STATIC", -1, "Label", 7, 30, 66, 9, kChild, 0}}};
}
const afxres::DialogTemplate kSans8 = Placed(DS_SETFONT, 8, "DejaVu Sans");
const afxres::DialogTemplate kSans16 = Placed(DS_SETFONT, 16, "DejaVu Sans");
const afxres::DialogTemplate kSerif11 = Placed(DS_SETFONT, 11, "DejaVu Serif");
const afxres::DialogTemplate kNoFont = Placed(0, 16, "DejaVu Serif");  // the font is not set

// The focus goes to the first tab stop that is visible and enabled once the dialog has been
// initialised.
const afxres::DialogTemplate kTabStops = {
    kDialogStyle | DS_SETFONT, 0, 0, 0, 200, 60, "Tab stops", 8, "DejaVu Sans",
    {{"EDIT", 20, "", 5, 5, 40, 12, WS_CHILD | WS_TABSTOP, 0},  // hidden
     {"EDIT", 21, "", 5, 20, 40, 12, kChild | WS_TABSTOP | WS_DISABLED, 0},
     {"EDIT", 22, "", 50, 5, 40, 12, kChild | WS_TABSTOP, 0},
     {"STATIC", -1, "Label", 50, 20, 40, 8, kChild, 0},
     {"EDIT", 23, "", 95, 5, 40, 12, kChild | WS_TABSTOP, 0},
     {"BUTTON", 24, "No stop", 95, 20, 40, 14, kChild, 0},
     {"BUTTON", 25, "Stop", 140, 20, 40, 14, kChild | WS_TABSTOP, 0}}};

const afxres::Resource kTestDialogs[] = {{9001, kSans8}, {9002, kSans16}, {9003, kSerif11},
                                         {9004, kNoFont}, {9010, kTabStops}};

class TestDialog : public CDialog {
 public:
  explicit TestDialog(UINT id) : CDialog(id) {}
  using CWnd::SendMessage;
  QWidget* Control(int id) const { return GetDlgItem(id) ? GetDlgItem(id)->m_hWnd : nullptr; }

  int ddxId = 0;  // the control DDX_Text binds to m_text
  CString m_text;
  std::function<BOOL(TestDialog&)> onInit;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    if (ddxId) DDX_Text(dx, ddxId, m_text);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    return onInit ? onInit(*this) : TRUE;
  }
};

// Runs the dialog; fn sees it inside its modal loop, and the dialog is cancelled after fn
// unless fn ended it.
INT_PTR RunDialog(TestDialog& dlg, const std::function<void(QWidget*)>& fn) {
  testsupport::WhenModal([&](QWidget* w) {
    fn(w);
    if (dlg.GetSafeHwnd() && w->isVisible()) dlg.EndDialog(IDCANCEL);
  });
  return dlg.DoModal();
}

// A font's dialog base units: the average width of the letters (rounded as the dialog manager
// does) and the height; a dialog unit is a quarter of the one and an eighth of the other,
// rounded to the nearest pixel.
struct BaseUnits {
  explicit BaseUnits(const QFont& font) {
    QFontMetrics fm(font);
    x = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    y = fm.height();
  }
  QRect Map(int l, int t, int w, int h) const {
    return QRect((l * x + 2) / 4, (t * y + 4) / 8, (w * x + 2) / 4, (h * y + 4) / 8);
  }
  int x, y;
};

TEST(DialogTemplate, DialogUnitsComeFromTheTemplateFont) {
  struct Case {
    UINT id;
    QFont font;
  };
  const Case cases[] = {{9001, QFont("DejaVu Sans", 8)},
                        {9002, QFont("DejaVu Sans", 16)},
                        {9003, QFont("DejaVu Serif", 11)},
                        {9004, QApplication::font()}};
  for (const Case& c : cases) {
    const BaseUnits du(c.font);
    TestDialog dlg(c.id);
    QRect client, edit, button, label;
    QFont controlFont;
    RunDialog(dlg, [&](QWidget* w) {
      client = w->rect();
      edit = dlg.Control(10)->geometry();
      button = dlg.Control(11)->geometry();
      label = dlg.GetDlgItem(-1)->m_hWnd->geometry();
      controlFont = dlg.Control(10)->font();
    });
    const std::string what = c.font.family().toStdString() + " " + std::to_string(c.font.pointSize());
    EXPECT_EQ(client, du.Map(0, 0, 185, 93)) << what;  // the template's size is the client area's
    EXPECT_EQ(edit, du.Map(3, 5, 41, 13)) << what;
    EXPECT_EQ(button, du.Map(101, 7, 50, 14)) << what;
    EXPECT_EQ(label, du.Map(7, 30, 66, 9)) << what;
    EXPECT_EQ(controlFont.family(), c.font.family()) << what;
    EXPECT_EQ(controlFont.pointSize(), c.font.pointSize()) << what;
  }
}

TEST(DialogTemplate, TheFocusGoesToTheFirstTabStopThatCanTakeIt) {
  struct Case {
    const char* what;
    std::function<BOOL(TestDialog&)> onInit;
    int focused;
  };
  const Case cases[] = {
      {"as the template leaves them", nullptr, 22},
      {"the first one disabled while initialising",
       [](TestDialog& d) {
         d.GetDlgItem(22)->EnableWindow(FALSE);
         return TRUE;
       },
       23},
      {"focus set while initialising",
       [](TestDialog& d) {
         d.GetDlgItem(25)->SetFocus();
         return FALSE;
       },
       25},
  };
  for (const Case& c : cases) {
    TestDialog dlg(9010);
    dlg.onInit = c.onInit;
    int focused = 0;
    std::vector<int> tabbing;
    RunDialog(dlg, [&](QWidget* w) {
      CWnd* f = CWnd::FromHandle(w->focusWidget());
      focused = f ? f->GetDlgCtrlID() : 0;
      // Tab walks the tab stops that can take the focus, in template order.
      for (int i = 0; i < 3; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &tab);
        CWnd* next = CWnd::FromHandle(w->focusWidget());
        tabbing.push_back(next ? next->GetDlgCtrlID() : 0);
      }
    });
    EXPECT_EQ(focused, c.focused) << c.what;
    if (c.focused == 22) {
      EXPECT_EQ(tabbing, (std::vector<int>{23, 25, 22})) << c.what;
    }
  }
}

// The member's bytes are shown in the ANSI code page, and what the user types comes back in it.
TEST(DialogData, TextRoundTripsThroughTheEditInTheCodePage) {
  struct Case {
    const char* codePage;
    const char* member;
    QString shown;
    QString typed;
    const char* saved;
  };
  const Case cases[] = {
      {"C.UTF-8", "", "", "typed", "typed"},
      {"C.UTF-8", "\"a\\b\" $x %s %d", "\"a\\b\" $x %s %d", "", ""},
      {"C.UTF-8", "\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80", QString::fromUtf8("\u00E4 \u20AC \U0001F600"),
       QString::fromUtf8("\u00F6\U0001F600"), "\xC3\xB6\xF0\x9F\x98\x80"},
      // \xB3\x5C and \xA4\x41 end in the bytes of a backslash and an "A"; Big5 has no "\u00E9".
      {"zh_TW.BIG5", "\xB3\x5C\xA4\x41\\", QString::fromUtf8("\u8A31\u4E59\\"),
       QString::fromUtf8("\u4E59\u00E9\u8A31"), "\xA4\x41?\xB3\x5C"},
  };
  const std::string old = std::setlocale(LC_ALL, nullptr);
  for (const Case& c : cases) {
    if (!std::setlocale(LC_ALL, c.codePage)) {
      ADD_FAILURE() << "locale " << c.codePage << " missing (.ci/install-deps builds it)";
      continue;
    }
    TestDialog dlg(9010);
    dlg.ddxId = 23;
    dlg.m_text = c.member;
    QString shown;
    INT_PTR result = RunDialog(dlg, [&](QWidget*) {
      auto edit = qobject_cast<QLineEdit*>(dlg.Control(23));
      shown = edit->text();
      edit->setText(c.typed);  // as typed
      dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    });
    EXPECT_EQ(result, IDOK) << c.codePage << " " << c.member;
    EXPECT_EQ(shown, c.shown) << c.codePage << " " << c.member;
    EXPECT_STREQ(dlg.m_text, c.saved) << c.codePage << " " << c.member;
  }
  std::setlocale(LC_ALL, old.c_str());
}

}  // namespace

