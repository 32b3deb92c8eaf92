/*
 * Drives a small document, frame and view program whose view is a web browser, and checks it
 * through synthetic Qt input, temporary pages and printed PDF text. The DocView fixture starts the
 * program afresh for each test through the shell command, and the framework creates the view
 * itself, so the tests reach it through g_view, which the view's constructor sets. The view
 * records messages, commands and navigations in public fields that the tests wait on and compare.
 * Two further tests start htmlview_child as a separate process, because they look at how a whole
 * process ends.
 */
#include "afxext.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QWebEngineView>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/browser/WebBrowser.h"
#include "platform/testsupport/testsupport.h"

namespace {

// Used twice, in the menu below and in TestView's message map; the two must agree for a menu item
// to reach its handler.
constexpr UINT kHome = 32774, kBack = 32772, kForward = 32773;

// Menu and document string are both registered under 128, the id that the document templates below
// are constructed with.
const afxres::MenuResource kMenu(128, {{"&Home", kHome}, {"&Back", kBack}, {"&Forward", kForward},
                                       {"&Print", ID_FILE_PRINT}});
// The first part of this string, "Test frame", is what appears in the window title "Untitled -
// Test frame".
const afxres::Resource kDocString(128, afxres::String{"Test frame\n\nTestDoc"});

class TestDoc : public CDocument {
 protected:
  // The constructor can be protected because the template creates the object through its runtime
  // class, not by a direct new.
  TestDoc() = default;
  DECLARE_DYNCREATE(TestDoc)
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)

class TestFrame : public CFrameWnd {
 public:
  // Not created by this class, so its window handle stays null; the first test relies on that.
  CStatusBar m_wndStatusBar;
  DECLARE_DYNCREATE(TestFrame)
};
IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)

class TestView;
// The view created last. SetUp resets it, so a start-up that creates no view shows as null and not
// as the view of an earlier test.
TestView* g_view = nullptr;

class TestView : public CHtmlView {
 public:
  TestView() { g_view = this; }
  // Messages in order of arrival, without mouse moves; swallowed ones are here too.
  std::vector<MSG> seen;
  std::vector<UINT> swallow;  // message numbers to swallow
  std::vector<std::string> commands, navigations;
  // Set when a document has finished loading; Show clears it before each navigation.
  bool complete = false;

  // Records first and decides afterwards, so a test can see a message and swallow it at the same
  // time. Mouse moves are left out of the record because their number would upset comparisons of
  // exact sequences.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_MOUSEMOVE) seen.push_back(*msg);
    for (UINT m : swallow)
      if (m == msg->message) return TRUE;
    return CHtmlView::PreTranslateMessage(msg);
  }
  void OnBeforeNavigate2(LPCTSTR url, DWORD, LPCTSTR, CByteArray&, LPCTSTR, BOOL* cancel) override {
    // Recorded before the decision, so a cancelled address is listed as well. Any address
    // containing "blocked" is refused, for the page and for its frames.
    navigations.push_back(url);
    if (std::string(url).find("blocked") != std::string::npos) *cancel = TRUE;
  }
  void OnDocumentComplete(LPCTSTR) override { complete = true; }

 protected:
  void OnGoHome() { commands.push_back("home"); }
  void OnGoBack() { commands.push_back("back"); }
  void OnGoForward() { commands.push_back("forward"); }
  DECLARE_DYNCREATE(TestView)
  DECLARE_MESSAGE_MAP()
};
// The map has entries for Home, Back and Forward; ID_FILE_PRINT has none, so that command is left
// to the framework's own handlers.
IMPLEMENT_DYNCREATE(TestView, CHtmlView)
BEGIN_MESSAGE_MAP(TestView, CHtmlView)
ON_COMMAND(kHome, &TestView::OnGoHome)
ON_COMMAND(kBack, &TestView::OnGoBack)
ON_COMMAND(kForward, &TestView::OnGoForward)
END_MESSAGE_MAP()

bool Inside(HWND w, HWND outer) {
  // The walk starts at w itself, so a widget counts as inside itself; a null w gives false.
  for (; w; w = w->parentWidget())
    if (w == outer) return true;
  return false;
}

// Each test gets its own application object and windows. A failed ASSERT in SetUp skips the test
// body, but TearDown still runs, which is why app_ is set before the first of them.
class DocView : public testing::Test {
 protected:
  void SetUp() override {
    g_view = nullptr;
    app_ = std::make_unique<CWinApp>("Test");
    app_->AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                                RUNTIME_CLASS(TestView)));
    CCommandLineInfo info;
    app_->ParseCommandLine(info);
    ASSERT_TRUE(app_->ProcessShellCommand(info));
    frame_ = dynamic_cast<TestFrame*>(app_->m_pMainWnd);
    ASSERT_TRUE(frame_);
    window_ = qobject_cast<QMainWindow*>(frame_->GetSafeHwnd());
    ASSERT_TRUE(window_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  }
  void TearDown() override {
    // The pointer is null when the test has closed the window itself, as the first one does.
    if (app_->m_pMainWnd) app_->m_pMainWnd->SendMessage(WM_CLOSE);
    // Destroyed windows are left to deleteLater, and processEvents alone does not carry out such
    // deletions when no event loop is running, so they are sent by hand before the next test
    // starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  void Show(const std::string& name, const std::string& html) {
    const std::string path = testsupport::WriteFile(testsupport::TestDir() + "/" + name, html);
    // Cleared before navigating; cleared afterwards, it could wipe out a completion that had
    // already come, and the wait would run to its end.
    g_view->complete = false;
    g_view->Navigate2(path.c_str());
    ASSERT_TRUE(testsupport::WaitUntil([] { return g_view->complete; }));
  }
  // Gives the script's result as text, so a count of two comes back as "2".
  std::string Script(const std::string& script) {
    return testsupport::PageScript(g_view->GetBrowser()->View()->page(), script);
  }

  std::unique_ptr<CWinApp> app_;
  // Both are borrowed from the application's main window and are not freed here.
  TestFrame* frame_ = nullptr;
  QMainWindow* window_ = nullptr;
};

TEST_F(DocView, TheShellCommandBuildsDocumentFrameAndViewFromTheTemplate) {
  ASSERT_TRUE(g_view);
  EXPECT_EQ(frame_->GetActiveView(), g_view);
  EXPECT_TRUE(dynamic_cast<TestDoc*>(g_view->GetDocument()));
  EXPECT_TRUE(RUNTIME_CLASS(TestView)->IsDerivedFrom(RUNTIME_CLASS(CHtmlView)));
  EXPECT_FALSE(RUNTIME_CLASS(TestDoc)->IsDerivedFrom(RUNTIME_CLASS(CView)));
  EXPECT_EQ(window_->windowTitle().toStdString(), "Untitled - Test frame");
  EXPECT_EQ(frame_->m_wndStatusBar.GetSafeHwnd(), nullptr);
  EXPECT_EQ(window_->centralWidget(), g_view->GetSafeHwnd());
  // The browser widget is itself the view's window, not a child of it.
  EXPECT_EQ(g_view->GetBrowser(), g_view->GetSafeHwnd());
  EXPECT_TRUE(g_view->GetLocationURL().IsEmpty()) << "the view does not navigate by itself";

  WINDOWPLACEMENT place{};
  ASSERT_TRUE(frame_->GetWindowPlacement(&place));
  EXPECT_NE(place.showCmd, UINT(SW_SHOWMAXIMIZED));
  place.showCmd = SW_SHOWMAXIMIZED;
  ASSERT_TRUE(frame_->SetWindowPlacement(&place));
  // SW_SHOW leaves the window state alone, so the maximized state set by the placement must
  // survive it; SW_SHOWNORMAL would undo it.
  frame_->ShowWindow(SW_SHOW);
  EXPECT_TRUE(window_->isMaximized());
  ASSERT_TRUE(frame_->GetWindowPlacement(&place));
  EXPECT_EQ(place.showCmd, UINT(SW_SHOWMAXIMIZED));

  // Closing the main window takes the view and the document with it.
  QPointer<QWidget> browser = g_view->GetSafeHwnd();
  // The QPointer becomes null when the widget is really destroyed. No events are processed between
  // the close and the check, so a browser that was merely hidden would fail it.
  frame_->SendMessage(WM_CLOSE);
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  EXPECT_TRUE(browser.isNull());
}

TEST_F(DocView, MenuItemsReachTheViewByMouseAndMnemonicUntilTheMenuIsRemoved) {
  QMenuBar* bar = window_->menuBar();
  ASSERT_EQ(bar->actions().size(), 4);
  QStringList texts;
  for (QAction* a : bar->actions()) {
    EXPECT_FALSE(a->menu()) << "no drop-down menus";
    texts << a->text();
  }
  EXPECT_EQ(texts, (QStringList{"&Home", "&Back", "&Forward", "&Print"}));

  // The item is hit through its geometry in the bar, so the bar must be laid out by now; SetUp has
  // waited for the window to be exposed.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
  // Sent to the top-level window and not to the bar, so that the mnemonic has to be found the way
  // a user's key press finds it.
  QTest::keyClick(window_->windowHandle(), Qt::Key_B, Qt::AltModifier);
  QTest::keyClick(window_->windowHandle(), Qt::Key_F, Qt::AltModifier);
  EXPECT_TRUE(testsupport::WaitUntil([] { return g_view->commands.size() == 3; }, 5000));
  EXPECT_EQ(g_view->commands, (std::vector<std::string>{"home", "back", "forward"}));

  ASSERT_TRUE(frame_->SetMenu(nullptr));
  // Asks for menuWidget because menuBar would create a new empty bar where none is left.
  EXPECT_EQ(window_->menuWidget(), nullptr);
  // Alt+H would add a second "home" if the removed menu still answered; the count must stay at 3.
  QTest::keyClick(window_->windowHandle(), Qt::Key_H, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(g_view->commands.size(), 3u);
}

// The browser's own widgets hand their input to the view first, as Windows messages.
TEST_F(DocView, PreTranslateMessageSeesTheBrowsersInputAndSwallowsIt) {
  // The page logs what reaches it: a left press as "down0", a right press as "down2", a context
  // menu as "menu".
  Show("form.htm",
       "<html><body style='height:100%'><input id=f>"
       "<script>window.ev=[];document.addEventListener('mousedown',e=>ev.push('down'+e.button));"
       "document.addEventListener('contextmenu',e=>ev.push('menu'));</script></body></html>");
  // Keys arrive in the input field only if the window is active, the browser widget has the focus,
  // and the field has it within the page, so all three are arranged in turn.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  g_view->GetBrowser()->View()->setFocus();
  Script("document.getElementById('f').focus()");
  QWindow* win = window_->windowHandle();
  HWND view = g_view->GetSafeHwnd();
  auto value = [&] { return Script("document.getElementById('f').value"); };

  QTest::keyClick(win, Qt::Key_A);
  // Waiting for the first letter proves that the focus is in place before the remaining keys are
  // sent.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return value() == "a"; }, 10000)) << g_view->seen.size();
  QTest::keyPress(win, Qt::Key_Control);
  QTest::keyRelease(win, Qt::Key_Control);
  QTest::keyClick(win, Qt::Key_X, Qt::AltModifier);
  QTest::keyClick(win, Qt::Key_F10);
  struct Row {
    UINT message;
    WPARAM key;
  };
  std::vector<Row> keys;
  for (const MSG& m : g_view->seen) {
    // The range from WM_KEYDOWN to WM_SYSKEYUP also contains WM_CHAR, so a character message
    // handed to the view would turn up here and break the comparison.
    if (m.message < WM_KEYDOWN || m.message > WM_SYSKEYUP) continue;
    keys.push_back({m.message, m.wParam});
    EXPECT_TRUE(Inside(m.hwnd, view));
  }
  // Alt+X gives four messages, all of the SYS kind, with Alt itself first and last. F10 is a
  // system key even without Alt, while Ctrl is an ordinary one.
  const std::vector<Row> expected = {{WM_KEYDOWN, 'A'},         {WM_KEYUP, 'A'},
                                     {WM_KEYDOWN, VK_CONTROL},  {WM_KEYUP, VK_CONTROL},
                                     {WM_SYSKEYDOWN, VK_MENU},  {WM_SYSKEYDOWN, 'X'},
                                     {WM_SYSKEYUP, 'X'},        {WM_SYSKEYUP, VK_MENU},
                                     {WM_SYSKEYDOWN, VK_F10},   {WM_SYSKEYUP, VK_F10}};
  // For the failure message: WM_KEYDOWN with 'A' reads "256:65".
  std::string got;
  for (const Row& k : keys) got += std::to_string(k.message) + ":" + std::to_string(k.key) + " ";
  // Fatal on purpose, since the loop below indexes both lists by the same number.
  ASSERT_EQ(keys.size(), expected.size()) << got;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].message, expected[i].message) << i;
    EXPECT_EQ(keys[i].key, expected[i].key) << i;
  }

  // Swallowed key-downs never reach the page, nor do they become characters; a Ctrl+A that
  // reached the page would have selected the text for the "c" to replace. The page takes keys
  // in order: once a "z" typed now has arrived, so has everything typed before it.
  QTest::keyClick(win, Qt::Key_Z);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return value().ends_with("z"); }));
  const std::string before = value();
  // Key-ups still pass. Ctrl+A arrives as WM_KEYDOWN and not as a system key, so this one entry
  // covers both clicks.
  g_view->swallow = {WM_KEYDOWN};
  QTest::keyClick(win, Qt::Key_B);
  QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
  // Must be emptied before the "c" is typed, or that would be swallowed too and the wait would
  // fail.
  g_view->swallow = {};
  QTest::keyClick(win, Qt::Key_C);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return value() != before; }));
  // If the field held "az", only "azc" passes: a leaked B would add a "b", and a leaked Ctrl+A
  // would leave just "c".
  EXPECT_EQ(value(), before + "c");

  // A swallowed right click opens no menu; the left click after it arrives.
  g_view->seen.clear();
  // Press, release and double click are separate messages, and each must be listed to be held
  // back.
  g_view->swallow = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
  // The events go to the top-level window, so the middle of the view is translated into that
  // window's coordinates.
  const QPoint in = view->mapTo(window_, QPoint(view->width() / 2, view->height() / 2));
  QTest::mouseClick(win, Qt::RightButton, {}, in);
  QTest::mouseDClick(win, Qt::RightButton, {}, in);
  QTest::mouseClick(win, Qt::LeftButton, {}, in);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Script("ev.join(',')").find("down0") != std::string::npos; }));
  // The left click is sent last and marks the end: a right click that got through would stand
  // before it as "down2" or "menu".
  EXPECT_EQ(Script("ev.join(',')"), "down0");
  std::vector<UINT> right;
  for (const MSG& m : g_view->seen)
    if (m.message >= WM_RBUTTONDOWN && m.message <= WM_RBUTTONDBLCLK) {
      // The three right-button messages have consecutive numbers, so the range test picks out
      // exactly these.
      right.push_back(m.message);
      EXPECT_TRUE(Inside(m.hwnd, view));
    }
  // Qt reports a double click's second press before the double click itself: both come.
  EXPECT_EQ(right, (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                      WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP}));
}

TEST_F(DocView, HistoryFailsWithoutEntriesAndEveryNavigationCanBeCancelled) {
  EXPECT_EQ(g_view->GoBack(), E_FAIL);
  EXPECT_EQ(g_view->GoForward(), E_FAIL);
  // Written before the outer page is shown, so the frame finds it. The file blocked.htm is never
  // written, as its navigation is to be cancelled.
  testsupport::WriteFile(testsupport::TestDir() + "/inner.htm", "<p>inner</p>");
  Show("outer.htm", "<iframe src='inner.htm'></iframe><iframe src='blocked.htm'></iframe>");
  // One loaded page is a single history entry, and its frames add none, so there is still nowhere
  // to go.
  EXPECT_EQ(g_view->GoBack(), E_FAIL);
  EXPECT_EQ(g_view->GoForward(), E_FAIL);
  // Three navigations are expected: the page itself and its two frames, one of them cancelled.
  ASSERT_TRUE(testsupport::WaitUntil([] { return g_view->navigations.size() >= 3; }));
  auto seen = [](const char* name) {
    for (const std::string& u : g_view->navigations)
      if (u.find(name) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(seen("outer.htm"));
  EXPECT_TRUE(seen("inner.htm"));
  EXPECT_TRUE(seen("blocked.htm"));

  const std::string shown = static_cast<LPCTSTR>(g_view->GetLocationURL());
  // The same refusal, now for the whole page: the address stays as it was, and the two frames
  // counted below show that the old page is still there.
  g_view->Navigate2((testsupport::TestDir() + "/blocked.htm").c_str());
  EXPECT_EQ(std::string(static_cast<LPCTSTR>(g_view->GetLocationURL())), shown);
  EXPECT_EQ(Script("document.querySelectorAll('iframe').length"), "2");
}

// Header, footer and a stream in an array of variants, as programs hand them to the print command.
SAFEARRAY* PrintArguments(const char16_t* header, const char16_t* footer) {
  // Elements 0 and 1 take the texts, element 2 the stream. The caller owns the array and must
  // destroy it.
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  const char16_t* texts[] = {header, footer};
  for (LONG i = 0; i < 2; ++i) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(texts[i]);
    // The array receives its own copy of the string, so the local variant is cleared on each turn.
    SafeArrayPutElement(array, &i, &v);
    VariantClear(&v);
  }
  LPSTREAM stream = nullptr;
  // The text written below is exactly 26 bytes long, the size of the block. TRUE makes the stream
  // free the block with its last release.
  CreateStreamOnHGlobal(GlobalAlloc(GPTR, 26), TRUE, &stream);
  ULONG written = 0;
  stream->Write("<html><body></body></html>", 26, &written);
  VARIANT v;
  v.vt = VT_UNKNOWN;
  v.punkVal = stream;
  LONG i = 2;
  SafeArrayPutElement(array, &i, &v);
  // Gives up the reference from creating the stream; the array holds its own.
  VariantClear(&v);
  return array;
}

TEST_F(DocView, PrintShowsThePrintDialogAndPrintsTheArraysTexts) {
  Show("print.htm", "<p>print me</p>");
  const std::string pdf = testsupport::TestDir() + "/out.pdf";
  // With an output file set, the job becomes a PDF that can be read back.
  g_view->GetBrowser()->Printer().setOutputFileName(QString::fromStdString(pdf));
  auto print = [&](const char16_t* header, const char16_t* footer, const char* button) {
    SAFEARRAY* array = PrintArguments(header, footer);
    VARIANT in;
    // The variant refers to the caller's array pointer and owns nothing, so the array must outlive
    // the call and is destroyed after it.
    in.vt = VT_ARRAY | VT_BYREF;
    in.pparray = &array;
    bool dialog = false;
    // Has to be arranged before ExecWB, which does not return until the dialog has been answered.
    testsupport::WhenModal([&](QWidget* w) {
      dialog = qobject_cast<QPrintDialog*>(w) != nullptr;
      EXPECT_TRUE(testsupport::ClickButton(w, button));
    });
    HRESULT hr = g_view->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER, &in, nullptr);
    SafeArrayDestroy(array);
    EXPECT_TRUE(dialog);
    return hr;
  };
  // Cancelling must report E_ABORT and leave no output file behind.
  EXPECT_EQ(print(u"  ", u"  ", "Cancel"), E_ABORT);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));

  ASSERT_EQ(print(u"Top of the page", u"Foot of the page", "Print"), S_OK);
  std::vector<std::string> pages = testsupport::PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("print me"), std::string::npos);
  EXPECT_NE(pages[0].find("Top of the page"), std::string::npos);
  EXPECT_NE(pages[0].find("Foot of the page"), std::string::npos);

  // The view's own Print command, reached from the menu, prompts the same way.
  bool dialog = false;
  testsupport::WhenModal([&](QWidget* w) {
    dialog = qobject_cast<QPrintDialog*>(w) != nullptr;
    testsupport::ClickButton(w, "Cancel");
  });
  // Index 3 is "&Print", the fourth item of kMenu.
  window_->menuBar()->actions()[3]->trigger();
  EXPECT_TRUE(dialog);
}

// exit(1) from inside the start-up, with the page shown, ends the process with that code
// and nothing else; runs several times since the crash there came in about one run of ten.
TEST(DocViewExit, ExitFromStartUpEndsQuietlyWithItsCode) {
  // The child gets an X server of its own; QT_QPA_PLATFORM is removed from its environment so that
  // it uses this display and not the test's platform.
  testsupport::Xvfb x;
  ASSERT_TRUE(x.ok());
  const std::string page = testsupport::WriteFile(testsupport::TestDir() + "/p.htm", "<p>page</p>");
  const std::string err = testsupport::TestDir() + "/err.txt";
  // With a failure in one run of ten, twelve runs catch it with a chance of 1 - 0.9^12, about 72
  // percent.
  for (int run = 0; run < 12; ++run) {
    // The shell's echo adds the exit code after the child's output, hence "page shown" followed by
    // 1. The error file is written anew on each run, so it holds the lines of that run alone.
    const std::string said = testsupport::Run(
        "mkdir -m 700 -p '" + testsupport::TestDir() + "/run' && XDG_RUNTIME_DIR='" + testsupport::TestDir() +
            "/run' env -u QT_QPA_PLATFORM DISPLAY=" + x.display() + " '" BUILD_DIR "/platform/mfc/htmlview_child' '" +
            page + "' 2>'" + err + "'; echo $?");
    EXPECT_EQ(said, "page shown\n1\n") << run;
    // Only the engine's own start-up line on a server without GPU may stand there.
    std::string rest, line;
    std::istringstream lines(testsupport::ReadFile(err));
    while (std::getline(lines, line))
      if (line.find("command_buffer_proxy_impl") == std::string::npos) rest += line + "\n";
    EXPECT_EQ(rest, "") << run << testsupport::ReadFile(err);
  }
}

}  // namespace

// A file named on the command line opens the document only when it can be read; otherwise
// the framework says so and the shell command fails, leaving no window.
TEST(DocViewOpen, ACommandLineFileMustBeReadable) {
  // The name contains a space and a letter outside ASCII, so it also tests how the path is passed
  // on and converted.
  const std::string readable = testsupport::WriteFile(testsupport::TestDir() + "/a doc é.txt", "x");
  // The directory case exists but cannot be read as a file, so a mere test for existence would not
  // do.
  const struct {
    std::string path;
    bool opens;
  } cases[] = {{readable, true}, {testsupport::TestDir() + "/missing.txt", false}, {testsupport::TestDir(), false}};
  for (const auto& c : cases) {
    CWinApp app("Test");
    app.AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                              RUNTIME_CLASS(TestView)));
    CCommandLineInfo info;
    info.ParseParam(c.path.c_str(), FALSE, TRUE);
    std::string box;
    // Arranged only where a box is expected, and before the command, which waits for the box to be
    // answered.
    if (!c.opens)
      testsupport::WhenModal([&](QWidget* w) {
        box = testsupport::VisibleText(w);
        testsupport::ClickButton(w, "OK");
      });
    EXPECT_EQ(bool(app.ProcessShellCommand(info)), c.opens) << c.path;
    EXPECT_EQ(app.m_pMainWnd != nullptr, c.opens) << c.path;
    // When the document opens, box stays empty, so the text is not found and both sides are false.
    EXPECT_EQ(box.find("Failed to open document.") != std::string::npos, !c.opens) << box;
    if (app.m_pMainWnd) app.m_pMainWnd->SendMessage(WM_CLOSE);
    // Deletes the closed window's widgets while this turn's application object still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The end of the session while a box is open over the main window: the box ends as by its
// close box, and the window closes after it, so the program still ends through its exit code.
TEST(DocViewExit, TheEndOfTheSessionDuringABoxEndsTheBoxThenTheWindow) {
  const std::string out = testsupport::TestDir() + "/out.txt";
  // The child's output goes to a file because it runs in the background; the command itself prints
  // just the process id.
  const std::string command = "XDG_RUNTIME_DIR='" + testsupport::TestDir() + "' '" BUILD_DIR
                              "/platform/mfc/htmlview_child' ask >'" + out + "' 2>/dev/null & echo $!";
  const std::string pid = testsupport::Run(command);
  // The child prints this line once it has reached its question; the long limit allows for a slow
  // start of the browser engine.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::ReadFile(out) == "asking\n"; }, 60000));
  int status = -1;
  testsupport::Run("kill -TERM " + pid + "; while kill -0 " + pid + " 2>/dev/null; do sleep 0.05; done", "", &status);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::ReadFile(out) == "asking\nanswer 0\nexit instance\n"; }))
      << testsupport::ReadFile(out);
}
