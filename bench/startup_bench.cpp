// Start-up of the viewer with the demo publication: the time from the program's start to the
// first page's document-complete, against a bare web view of the same engine opening the same
// first page from plain files, both started the same way on one private X server in this run.
// Figure to reach: viewer time / bare view time of 1.2 or less (medians of the runs).
// Also printed: the peak memory (VmHWM) of the viewer process and of its whole process tree.
//
// The viewer runs with "DEBUGMODE", whose caption grows at every completed top-level document;
// the bare view sets its title when its page has loaded. Both are seen as X property changes.
// The demo is packed with its start message off: a message box waiting for the reader is not
// start-up time.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/browser/engine.h"
#include "platform/testsupport/testsupport.h"
#include "tools/lumivexpack.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double TargetRatio = 1.2;
constexpr char DemoId[] = "5D2C8E41-7A3B-4C9F-B1E6-0A8D3F2C7B94";
constexpr char BareLoaded[] = "bare view: loaded";

// The bare side: one engine view, the page from a plain file, its title set once it loaded.
int BareView(int argc, char** argv, const char* file) {
  browser::PrepareEngine();  // the viewer's engine flags (the sandbox is off only as root)
  QApplication app(argc, argv);
  QWebEngineView view;
  view.resize(980, 760);
  QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&view](bool ok) {
    view.setWindowTitle(ok ? BareLoaded : "bare view: failed");
  });
  view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(file)));
  view.show();
  return app.exec();
}

// Windows come and go while they are watched; a request about one that is gone is no error.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Window titles on the X server, as they change.
class TitleWatch {
 public:
  explicit TitleWatch(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) return;
    XSetErrorHandler(IgnoreXErrors);
    netName_ = XInternAtom(d_, "_NET_WM_NAME", False);
    XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
    XFlush(d_);
  }
  ~TitleWatch() {
    if (d_) XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }

  // Waits for a top-level window whose title satisfies want; answers when it was seen.
  bool Wait(const std::function<bool(const std::string&)>& want, Clock::time_point deadline,
            Clock::time_point& when) {
    for (Window w : TopLevels()) {
      Watch(w);
      if (want(Title(w))) return when = Clock::now(), true;
    }
    while (Clock::now() < deadline) {
      while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        Window w = 0;
        if (e.type == CreateNotify) {
          w = e.xcreatewindow.window;
          Watch(w);
        } else if (e.type == PropertyNotify &&
                   (e.xproperty.atom == netName_ || e.xproperty.atom == XA_WM_NAME)) {
          w = e.xproperty.window;
        }
        if (w && want(Title(w))) return when = Clock::now(), true;
      }
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      poll(&p, 1, 20);
    }
    return false;
  }

 private:
  std::vector<Window> TopLevels() {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &children, &n)) out.assign(children, children + n);
    if (children) XFree(children);
    return out;
  }
  void Watch(Window w) {
    XSelectInput(d_, w, PropertyChangeMask);
    XFlush(d_);
  }
  std::string Title(Window w) {
    for (Atom a : {netName_, Atom(XA_WM_NAME)}) {
      Atom type;
      int format;
      unsigned long n, rest;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d_, w, a, 0, 1 << 16, False, AnyPropertyType, &type, &format, &n, &rest, &data) ==
              Success &&
          data) {
        std::string s(reinterpret_cast<char*>(data), n);
        XFree(data);
        if (!s.empty()) return s;
      }
    }
    return {};
  }

  Display* d_;
  Atom netName_ = 0;
};

long KiB(const std::string& statusFile, const char* field) {
  std::ifstream in(statusFile);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// VmHWM of pid and of pid with all its descendants, in KiB.
std::pair<long, long> PeakMemory(pid_t pid) {
  std::map<pid_t, pid_t> parentOf;
  for (const auto& e : fs::directory_iterator("/proc")) {
    pid_t p = std::atoi(e.path().filename().c_str());
    if (p <= 0) continue;
    std::ifstream stat(e.path() / "stat");
    std::string s((std::istreambuf_iterator<char>(stat)), {});
    size_t close = s.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(s.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    parentOf[p] = ppid;
  }
  std::set<pid_t> tree{pid};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [p, pp] : parentOf)
      if (tree.count(pp) && tree.insert(p).second) grew = true;
  }
  long own = KiB("/proc/" + std::to_string(pid) + "/status", "VmHWM:"), all = 0;
  for (pid_t p : tree) all += KiB("/proc/" + std::to_string(p) + "/status", "VmHWM:");
  return {own, all};
}

struct Run {
  double seconds = -1;
  long ownKiB = 0, treeKiB = 0;
};

// Starts argv in a process group of its own with a fresh user folder, waits for the title,
// reads the peak memory, then ends the group.
Run TimeStart(const std::vector<std::string>& argv, const std::string& display, const std::string& home,
              const std::function<bool(const std::string&)>& done) {
  Run r;
  fs::remove_all(home);
  for (const char* sub : {"/config", "/tmp", "/data"}) fs::create_directories(home + sub);
  TitleWatch watch(display);
  if (!watch.ok()) return r;
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) return r;
  setpgid(pid, pid);
  Clock::time_point when;
  if (watch.Wait(done, start + std::chrono::seconds(60), when)) {
    r.seconds = std::chrono::duration<double>(when - start).count();
    usleep(300 * 1000);  // let the first paint settle before the peak is read
    std::tie(r.ownKiB, r.treeKiB) = PeakMemory(pid);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--bare-view") == 0) return BareView(argc, argv, argv[2]);
  bool smoke = false;
  for (int i = 1; i < argc; ++i) smoke |= std::strcmp(argv[i], "--smoke") == 0;
  const int runs = smoke ? 1 : 7;

  const std::string viewer = BUILD_DIR "/viewer/Lumivex";
  const std::string demo = SOURCE_DIR "/examples/demo";
  if (!fs::exists(viewer)) {
    std::printf("startup_bench: %s is not built; nothing measured\n", viewer.c_str());
    return 0;
  }
  testsupport::Xvfb x(1280, 1024);
  if (!x.ok()) {
    std::printf("startup_bench: no Xvfb; nothing measured\n");
    return 0;
  }
  const char* t = std::getenv("TMPDIR");
  std::string dir = std::string(t && *t ? t : "/tmp") + "/startup_bench.XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }

  // The demo as it ships, but for its start message.
  std::vector<lumivexpack::Entry> files = lumivexpack::ReadFolder(demo);
  for (lumivexpack::Entry& e : files) {
    if (e.relativePath != DemoId) continue;
    std::string& c = e.bytes;
    size_t at = c.find("ONSTARTMESSAGESHOW=true");
    if (at != std::string::npos) c.replace(at, std::strlen("ONSTARTMESSAGESHOW=true"), "ONSTARTMESSAGESHOW=false");
  }
  lumivexpack::Options options;
  options.publicationId = DemoId;
  options.sourceFolder = "C:\\Books\\Demo\\";
  options.product = "The Lighthouse Keeper 1.0";
  const std::string book = dir + "/LighthouseKeeper";
  lumivexpack::WritePackage(viewer, files, options, book);
  const std::string self = fs::read_symlink("/proc/self/exe").string();

  auto viewerDone = [](const std::string& title) { return title.find("PaginaActual:") != std::string::npos; };
  auto bareDone = [](const std::string& title) { return title == BareLoaded; };
  std::vector<double> viewerTimes, bareTimes;
  Run lastViewer, lastBare;
  // One unmeasured start of each first (engine files into the page cache), then alternating.
  for (int i = smoke ? 0 : -1; i < runs; ++i) {
    Run b = TimeStart({self, "--bare-view", demo + "/index.htm"}, x.display(), dir + "/home", bareDone);
    Run v = TimeStart({book, "DEBUGMODE"}, x.display(), dir + "/home", viewerDone);
    if (b.seconds < 0 || v.seconds < 0) {
      std::printf("startup_bench: %s did not complete its first page within 60 s\n",
                  b.seconds < 0 ? "the bare view" : "the viewer");
      fs::remove_all(dir);
      return 1;
    }
    if (i < 0) continue;
    bareTimes.push_back(b.seconds);
    viewerTimes.push_back(v.seconds);
    lastViewer = v;
    lastBare = b;
  }
  fs::remove_all(dir);

  double tv = Median(viewerTimes), tb = Median(bareTimes);
  std::printf("startup_bench: start to first document-complete, median of %d run(s)\n", runs);
  std::printf("  viewer with the demo publication: %8.1f ms\n", tv * 1000);
  std::printf("  bare web view, same page as files: %7.1f ms\n", tb * 1000);
  std::printf("  ratio viewer / bare: %.2f (target: %.1f or less)%s\n", tv / tb, TargetRatio,
              smoke ? " [smoke run: not judged]" : "");
  std::printf("  peak memory (VmHWM), viewer process: %ld MiB, its process tree: %ld MiB\n",
              lastViewer.ownKiB / 1024, lastViewer.treeKiB / 1024);
  std::printf("  peak memory (VmHWM), bare view process: %ld MiB, its process tree: %ld MiB\n",
              lastBare.ownKiB / 1024, lastBare.treeKiB / 1024);
  return 0;
}
