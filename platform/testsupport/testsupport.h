// Helpers shared by every test program: fresh per-test folders, waiting on the event
// loop, and answering modal boxes and dialogs as a person would.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class QProcessEnvironment;
class QWebEnginePage;
class QWidget;

namespace testsupport {

// The fresh folder of the running test; XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR point below it.
std::string TestDir();

// Runs the event loop until cond() holds or the time is up; answers whether it held.
// The default deadline is generous: a loaded machine may take long for a first page.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 30000);

// Calls fn with the first modal widget that becomes active, from inside its own modal loop.
// Use it before the call that opens the box. The handler runs once.
void WhenModal(std::function<void(QWidget*)> fn, int timeoutMs = 10000);

// Clicks the push button of w whose text (without '&') is text; answers whether one was found.
bool ClickButton(QWidget* w, const std::string& text);

// The whole visible text of a widget tree (labels, buttons, message box texts), for assertions.
std::string VisibleText(QWidget* w);

// The bytes of a PNG picture of w by h pixels filled with the colour 0xRRGGBB.
std::string Png(int w, int h, unsigned rgb);

// Writes bytes to path, creating folders; answers path.
std::string WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Runs script in the page's own world and answers its result as text once it comes.
std::string PageScript(QWebEnginePage* page, const std::string& script);

// Every file below dir (path relative to dir -> bytes), to see that nothing changed there.
std::map<std::string, std::string> FolderContents(const std::string& dir);

// While it lives, no TEMP folder can be had ($TMPDIR and the place tried after it are
// missing) and the process works in the folder cwd, where a stray file would land.
class NoTempFolder {
 public:
  explicit NoTempFolder(const std::string& cwd);
  ~NoTempFolder();
  NoTempFolder(const NoTempFolder&) = delete;
  NoTempFolder& operator=(const NoTempFolder&) = delete;

 private:
  std::string oldCwd_, oldTmpdir_;
};

}  // namespace testsupport

namespace testsupport {

// A private X server for end-to-end tests of the built programs (Xvfb, on a display it picks).
class Xvfb {
 public:
  Xvfb(int width = 1280, int height = 1024);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  bool ok() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }  // such as ":57"
  // Puts each keysym on a spare key of its own (F13 to F24), so that xdotool types it with
  // that key: for a character the keyboard lacks it remaps a key for a moment, and a program
  // that reads the keymap only after the remap is undone loses the character. Call it before
  // the program starts; answers whether the server took the keymap.
  bool BindKeys(const std::vector<std::string>& keysyms);

 private:
  int pid_ = -1;
  std::string display_;
};

// Takes LANG and every LC_ variable out of env: a program started with it finds no locale
// in its environment, as on a system where none is set.
void WithoutLocale(QProcessEnvironment& env);

// Runs a command line with sh (test code only), with DISPLAY set when display is not empty;
// answers its standard output, and its exit status in *status.
std::string Run(const std::string& command, const std::string& display = "", int* status = nullptr);

// What a window manager does and a user sees, on an X display (":57"), for tests of the built
// programs where no window manager runs. Windows are numbered as xdotool prints them.
//
// Asks window to close as a window manager's close button does: the WM_DELETE_WINDOW message
// of the WM_PROTOCOLS kind, which the program may answer as it likes. Answers whether it went.
bool CloseWindow(const std::string& display, unsigned long window);
// The top-level windows of the display, bottom to top (the stacking order).
std::vector<unsigned long> StackingOrder(const std::string& display);
// The text on the display's clipboard as its owner hands it over; "" where there is none.
std::string ClipboardText(const std::string& display, int timeoutMs = 10000);
// Empties the display's clipboard: its owner, told so, lets its text go.
void ClearClipboard(const std::string& display);

// The text of every page of a PDF file (pdftotext -layout), one entry a page.
std::vector<std::string> PdfPages(const std::string& pdf);

// GLib reads the XDG folders once, at its first use in a process, and GIO's application
// lookup keeps what it found there. A test that registers handlers in its own folders begins
// with `if (RerunIfGLibHoldsOtherFolders()) return;`: where this process's GLib already holds
// another test's folders, the test runs again in a child process of its own, whose outcome
// is this test's, and the answer is true.
bool RerunIfGLibHoldsOtherFolders();

// The state letter of a process ('R', 'S', 'Z' ...) and its parent in *parent, or 0 when it
// is gone.
char ProcessState(int pid, int* parent = nullptr);
// Whether this process holds a zombie child.
bool ZombieChildren();

// Makes a content type of the test's own, known by a file-name pattern such as "*.lvxdoc",
// in the test's data folder, with the MIME cache that GIO reads beside the machine's.
void RegisterFileType(const std::string& type, const std::string& pattern);

}  // namespace testsupport
