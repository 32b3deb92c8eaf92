/*
 * Helpers for tests that work on Qt widgets in their own process, on files, on shell commands and
 * on X displays. WaitUntil polls a condition while it runs Qt events, and PageScript builds on it
 * to turn a callback into a plain return value. Run carries the command-line tools and hands back
 * their output and exit status. The xcb functions each open a connection of their own and close it
 * on return, so nothing but the server's state links one call to the next.
 */
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWebEnginePage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/win/temppath.h"

namespace testsupport {

// Read anew on each call, because the variable changes from test to test within one process.
std::string TestDir() {
  const char* d = std::getenv("LUMIVEX_TEST_DIR");
  return d ? d : "";
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // timeout of 0, and one met by the last round of events still counts.
  while (!cond()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents leaves deferred deletions waiting; sending them here lets objects given to
    // deleteLater go during the wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// Returns at once, so it is called before the code that opens the dialog: the dialog's own event
// loop then fires the timer, which looks for a visible modal widget every 20 ms.
void WhenModal(std::function<void(QWidget*)> fn, int timeoutMs) {
  auto timer = new QTimer(qApp);
  auto started = std::make_shared<QDeadlineTimer>(timeoutMs);
  auto handler = std::make_shared<std::function<void(QWidget*)>>(std::move(fn));
  QObject::connect(timer, &QTimer::timeout, timer, [timer, started, handler] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible()) {
      // Stopped before the handler runs, since a handler that enters an event loop would otherwise
      // be called again.
      timer->stop();
      timer->deleteLater();
      (*handler)(w);
    } else if (started->hasExpired()) {
      // Time is up: fn is never called, and nothing reports it.
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(20);
}

// Drops the mnemonic marks, so that "&Save" and "Save" compare equal. Takes a copy because remove
// changes the string in place.
static QString Plain(QString s) { return s.remove('&'); }

// True means that a visible button with this text was found; click() has no effect on a disabled
// one.
bool ClickButton(QWidget* w, const std::string& text) {
  const QString want = QString::fromStdString(text);
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
    if (Plain(b->text()) == Plain(want) && b->isVisible()) {
      b->click();
      // Leaves the loop at once, as the click may have destroyed widgets that are still in the
      // list.
      return true;
    }
  }
  return false;
}

// Takes labels and buttons whether shown or not, and button texts keep their '&'. Suited to
// searching for a phrase rather than comparing the whole.
std::string VisibleText(QWidget* w) {
  QString out;
  if (auto box = qobject_cast<QMessageBox*>(w)) out += box->text() + "\n";
  for (QLabel* l : w->findChildren<QLabel*>()) out += l->text() + "\n";
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) out += b->text() + "\n";
  return out.toStdString();
}

// rgb is 0xRRGGBB, so 0xFF0000 gives a red picture; the format has no alpha, and higher bits do
// not count.
std::string Png(int w, int h, unsigned rgb) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor::fromRgb(QRgb(rgb)));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes.toStdString();
}

// Makes missing parent folders and replaces an existing file. The path comes back even when the
// file can't be opened, so the result says nothing about success.
std::string WriteFile(const std::string& path, const std::string& bytes) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return path;
  f.write(bytes.data(), qint64(bytes.size()));
  return path;
}

// A file that can't be opened gives "", the same as an empty one.
std::string ReadFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// Keys are relative to dir: /t/a/b.txt under /t becomes "a/b.txt", so two trees can be compared
// directly. Empty folders leave no entry, and a missing dir throws.
std::map<std::string, std::string> FolderContents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (!e.is_directory()) files[std::filesystem::relative(e.path(), dir).string()] = ReadFile(e.path().string());
  return files;
}

// Points both places for temporary files at names this code does not create, and moves to cwd,
// which must exist. All three settings belong to the whole process and last until the destructor.
NoTempFolder::NoTempFolder(const std::string& cwd) {
  oldCwd_ = std::filesystem::current_path().string();
  const char* t = std::getenv("TMPDIR");
  oldTmpdir_ = t ? t : "";
  setenv("TMPDIR", (TestDir() + "/no-tmpdir").c_str(), 1);
  win::SetLastTempBase(TestDir() + "/no-tmp");
  std::filesystem::current_path(cwd);
}

NoTempFolder::~NoTempFolder() {
  std::filesystem::current_path(oldCwd_);
  win::SetLastTempBase("/tmp");
  // A TMPDIR that was unset before comes back as an empty one.
  setenv("TMPDIR", oldTmpdir_.c_str(), 1);
}

// Runs the script and waits for its value as text. A wait that gives up, or a value with no text
// form such as an object, gives "".
std::string PageScript(QWebEnginePage* page, const std::string& script) {
  // Shared with the callback, which may come after a wait that gave up.
  auto result = std::make_shared<QVariant>();
  auto done = std::make_shared<bool>(false);
  page->runJavaScript(QString::fromStdString(script), [result, done](const QVariant& v) {
    *result = v;
    *done = true;
  });
  // The callback arrives through the event loop, which WaitUntil keeps running; simply blocking
  // here would never see it.
  WaitUntil([&] { return *done; });
  return result->toString().toStdString();
}

}  // namespace testsupport

#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <xcb/xcb.h>
#include <unistd.h>

namespace testsupport {

// Starts a server that picks a free display number itself and reports it through a pipe. If the
// pipe, the fork or the server fails, display_ is not set.
Xvfb::Xvfb(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // Everything the child needs is made before fork: the child of a threaded process only execs.
  const std::string fd = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string dir = TestDir();
  const std::string log = dir.empty() ? "/dev/null" : dir + "/xvfb.log";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_RDWR);
    // Appends, so that several servers in one test share the log without wiping each other's
    // lines.
    int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(err >= 0 ? err : devnull, 2);
    // -noreset: a server that resets when its last client leaves builds its listeners anew
    // where the socket file is gone (other servers that probe display numbers remove it), and
    // a client that connects meanwhile fails or hangs.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-noreset",
           "-nolisten", "tcp", "-nolisten", "unix", "-listen", "unix", (char*)nullptr);
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which must not run or be written twice.
    _exit(127);
  }
  // The parent's copy of the write end has to go, or the read below would never see the end when
  // the server dies early.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return;
  }
  pid_ = pid;
  // The server writes its number and a newline once it is ready: "99\n" becomes ":99". This read
  // is also the wait for the start.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Collects the child, which would otherwise stay as a zombie and be seen by ZombieChildren.
    waitpid(pid_, nullptr, 0);
  }
}

// Puts the keysyms on the function keys from FK13 on; twelve is the limit, since i = 11 gives
// FK24. Two names use FK13 and FK14.
bool Xvfb::BindKeys(const std::vector<std::string>& keysyms) {
  if (!ok() || keysyms.size() > 12) return false;
  const std::string file = TestDir() + "/keymap.xkb";
  std::string edit;
  for (size_t i = 0; i < keysyms.size(); ++i) {
    const std::string key = "FK" + std::to_string(13 + i);
    edit += " -e 's/key <" + key + "> *\\{[^}]*\\};/key <" + key + "> { [ " + keysyms[i] + " ] };/'";
  }
  int status = -1;
  // Writes the server's keymap to a file, replaces the key entries in it and loads it back. The &&
  // chain makes a failure of any step show in the status.
  Run("xkbcomp -w 0 -xkb " + display_ + " '" + file + "' && sed -i -E" + edit + " '" + file +
          "' && xkbcomp -w 0 '" + file + "' " + display_ + " 2>/dev/null",
      "", &status);
  return status == 0;
}

void WithoutLocale(QProcessEnvironment& env) {
  // keys() returns a list of its own, so removing inside the loop does not disturb it. LANG must
  // match whole, LC_ as a beginning, which covers LC_ALL and LC_CTYPE.
  for (const QString& name : env.keys())
    if (name == "LANG" || name.startsWith("LC_")) env.remove(name);
}

// Returns standard output only. The status is the exit code, or -1 when the command could not be
// started or did not exit normally.
std::string Run(const std::string& command, const std::string& display, int* status) {
  // The shell applies the prefix to the first simple command alone: in "a && b" only a would get
  // this display.
  std::string full = display.empty() ? command : "DISPLAY=" + display + " " + command;
  FILE* p = popen(full.c_str(), "r");
  std::string out;
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Closed only after reading to the end, because a command with much output would block on a full
  // pipe.
  int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

namespace {

// One connection to an X display for one question; closed with the object.
class XConnection {
 public:
  // xcb_connect returns an object even on failure, so the destructor always has something to
  // disconnect. Callers check ok() before Root(), as a failed connection has no setup data.
  explicit XConnection(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
  ~XConnection() { xcb_disconnect(c_); }
  // A copy would disconnect the same connection twice.
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  bool ok() const { return !xcb_connection_has_error(c_); }
  xcb_connection_t* get() const { return c_; }
  xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }
  // Asks the server and waits for the answer; the 0 has it create a name it does not know yet. A
  // failed request gives XCB_ATOM_NONE.
  xcb_atom_t Atom(const char* name) const {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
  }

 private:
  xcb_connection_t* c_;
};

}  // namespace

// Asks as a window manager's close button does, so the program may still prompt or refuse. True
// means that the server took the message, not that the window has closed.
bool CloseWindow(const std::string& display, unsigned long window) {
  XConnection x(display);
  if (!x.ok()) return false;
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = xcb_window_t(window);
  e.type = x.Atom("WM_PROTOCOLS");
  e.data.data32[0] = x.Atom("WM_DELETE_WINDOW");
  e.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the event goes to the client that created the window. The checked
  // form lets a window that no longer exists be reported below.
  xcb_void_cookie_t sent = xcb_send_event_checked(x.get(), 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                                                  reinterpret_cast<const char*>(&e));
  xcb_generic_error_t* error = xcb_request_check(x.get(), sent);
  std::free(error);
  return !error;
}

// Direct children of the root, bottom to top, including those not shown. Empty when the server
// can't be asked.
std::vector<unsigned long> StackingOrder(const std::string& display) {
  std::vector<unsigned long> order;
  XConnection x(display);
  if (!x.ok()) return order;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.Root()), nullptr);
  if (!tree) return order;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  // Copied before the free, since children points into the reply.
  order.assign(children, children + xcb_query_tree_children_length(tree));
  std::free(tree);
  return order;
}

// Asks the clipboard's owner to store its text in a property of a window made here, then reads
// that property. No Qt events run meanwhile, so an owner that depends on this thread's event loop
// could not answer. No text, an error and a timeout all give "".
std::string ClipboardText(const std::string& display, int timeoutMs) {
  XConnection x(display);
  if (!x.ok()) return {};
  xcb_connection_t* c = x.get();
  const xcb_window_t requestor = xcb_generate_id(c);
  // Never shown; it only gives the owner a place for its answer.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor, x.Root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t property = x.Atom("TESTSUPPORT_CLIPBOARD");
  xcb_convert_selection(c, requestor, x.Atom("CLIPBOARD"), x.Atom("UTF8_STRING"), property, XCB_CURRENT_TIME);
  // Requests are buffered, and nothing after this would send them before the wait.
  xcb_flush(c);
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    xcb_generic_event_t* e = xcb_poll_for_event(c);
    if (!e) {
      if (xcb_connection_has_error(c)) return {};
      pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
      // Sleeps at most 20 ms, so the deadline is looked at again even when nothing arrives.
      poll(&fd, 1, 20);
      continue;
    }
    // Events sent by another client carry the top bit, and the owner's answer is one: 0x9F & 0x7F
    // gives 0x1F, the notify type.
    const bool notified = (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
    const xcb_atom_t answered = notified ? reinterpret_cast<xcb_selection_notify_event_t*>(e)->property : 0;
    std::free(e);
    if (!notified) continue;
    if (answered == XCB_ATOM_NONE) return {};  // no owner, or none that has text
    // The 1 deletes the property once it is read. The length counts units of four bytes, so up to
    // 16 MiB come back.
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 22), nullptr);
    std::string text;
    if (p) text.assign(static_cast<const char*>(xcb_get_property_value(p)), size_t(xcb_get_property_value_length(p)));
    std::free(p);
    return text;
  }
  return {};
}

void ClearClipboard(const std::string& display) {
  XConnection x(display);
  if (!x.ok()) return;
  xcb_set_selection_owner(x.get(), XCB_NONE, x.Atom("CLIPBOARD"), XCB_CURRENT_TIME);
  // The reply to this harmless question can only come after the server has handled the request
  // before it.
  std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));  // done before we return
}

// pdftotext ends each page with a form feed, so "a\fb\f" gives two pages and an empty page gives
// "". No output gives no pages.
std::vector<std::string> PdfPages(const std::string& pdf) {
  std::string text = Run("pdftotext -layout '" + pdf + "' -");
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.substr(start, ff - start));
  return pages;
}

namespace {

// An unset variable counts as different, whatever default GLib chose.
bool SameFolders(const std::string& glib, const char* variable) {
  const char* v = std::getenv(variable);
  return v && glib == v;
}

}  // namespace

// GLib keeps the XDG folders it first read for the life of the process, while each test gets new
// ones. When they differ, the running test is repeated alone in a new process and true tells the
// caller to return, as the work is done. False means go on here.
bool RerunIfGLibHoldsOtherFolders() {
  std::string system;
  // Joined with colons to match the form of XDG_DATA_DIRS, as in "/a:/b".
  for (const gchar* const* d = g_get_system_data_dirs(); *d; ++d)
    system += (system.empty() ? "" : ":") + std::string(*d);
  if (SameFolders(g_get_user_config_dir(), "XDG_CONFIG_HOME") &&
      SameFolders(g_get_user_data_dir(), "XDG_DATA_HOME") && SameFolders(system, "XDG_DATA_DIRS"))
    return false;
  // Already the repeated run: starting another would never end, so the mismatch is a failure.
  if (std::getenv("LUMIVEX_GLIB_RERUN")) {
    ADD_FAILURE() << "GLib read the XDG folders before the test began";
    return false;
  }
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LUMIVEX_GLIB_RERUN", "1");
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
  bool finished = child.waitForFinished(240000);
  std::string out = child.readAll().toStdString();
  // The exit code alone is not enough: a filter that matches nothing, or a test that skips itself,
  // also exits with 0 but does not print one passed test.
  EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
              out.find("[  PASSED  ] 1 test.") != std::string::npos)
      << out;
  return true;
}

// Gives the state letter, or 0 when the process is gone; parent is then left as it was.
char ProcessState(int pid, int* parent) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line) || line.rfind(')') == std::string::npos) return 0;
  // The program's name stands in parentheses and may itself hold spaces or ')', so reading starts
  // after the last one: "42 (a b) S 7" gives 'S' and parent 7.
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  char state = 0;
  int ppid = 0;
  rest >> state >> ppid;
  if (parent) *parent = ppid;
  return state;
}

bool ZombieChildren() {
  DIR* proc = opendir("/proc");
  bool found = false;
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    // Names that are not numbers give 0 and are passed over. A process that ends during the scan
    // gives state 0 and does not count.
    int pid = std::atoi(e->d_name), parent = 0;
    if (pid > 0 && ProcessState(pid, &parent) == 'Z' && parent == getpid()) found = true;
  }
  if (proc) closedir(proc);
  return found;
}

// type and pattern go into the XML as they are, so they must hold no quotes, '&' or '<'. The file
// name is fixed: a second call in the same test replaces the first type.
void RegisterFileType(const std::string& type, const std::string& pattern) {
  const std::string mime = TestDir() + "/data/mime";
  WriteFile(mime + "/packages/test.xml",
            "<?xml version='1.0'?>\n<mime-info xmlns='http://www.freedesktop.org/standards/shared-mime-info'>\n"
            "<mime-type type='" + type + "'><glob pattern='" + pattern + "'/></mime-type>\n</mime-info>\n");
  int status = -1;
  // Builds the database from the package file; lookups read its result, not the XML.
  Run("update-mime-database '" + mime + "' 2>&1", "", &status);
  EXPECT_EQ(status, 0) << "update-mime-database " << mime;
}

}  // namespace testsupport
