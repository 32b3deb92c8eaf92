// Start-up of a packed e-book, its terms already accepted: the time from the start of the
// process to its start page's document-complete, against a bare web view of the same engine
// (bare_view) opening the same page from plain files, alternately in the same run, on one
// private X server. Figure to reach: e-book time / bare view time of 1.2 or less (medians).
// Also reported: the peak memory of each program's whole process tree (the program and the
// engine's helpers), the sum of their resident sizes sampled from /proc, its maximum over a run.
//
// The start page tells when its load event fires: its onload handler fetches a picture from a
// file of this program's folder, whose opening is seen with inotify. Each run then ends the
// program with SIGTERM and waits for its whole process tree; the stub's extraction folder must
// be gone by then. A first round of both is not measured; "--smoke" then runs each side once.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"
#include "platform/win/registry.h"
#include "tools/sievomarpack.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double TargetRatio = 1.2;
constexpr char Title[] = "The Salt Marsh Almanac";
constexpr auto StartLimit = std::chrono::seconds(30);    // to the start page's load event
constexpr auto EndLimit = std::chrono::seconds(15);      // from SIGTERM to the last helper's end
constexpr auto Settle = std::chrono::milliseconds(500);  // after the load: first paints, still sampled
constexpr auto SampleEvery = std::chrono::milliseconds(20);

// A failed run: main reports it once the X server and the folders have gone.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Removes the benchmark's folder on every way out.
struct Folder {
  std::string path;
  ~Folder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// ----- the e-book -----

// Prose of about size bytes in paragraphs, the same for every run.
std::string Prose(std::mt19937& random, std::size_t size) {
  static const char* const words[] = {
      "the",   "tide",   "marsh",    "heron",    "reed",    "salt",  "of",       "and",   "water", "light",
      "mud",   "creek",  "wind",     "across",   "evening", "flats", "samphire", "bank",  "a",     "grey",
      "under", "slowly", "birds",    "returned", "channel", "low",   "with",     "where", "stone", "gull",
      "in",    "sea",    "lavender", "autumn",   "morning", "wader", "path",     "old",   "boats", "silt"};
  std::uniform_int_distribution<int> pick(0, int(std::size(words)) - 1), length(40, 110);
  std::string text;
  while (text.size() < size) {
    text += "<p>";
    for (int n = length(random), i = 0; i < n; ++i) {
      std::string w = words[pick(random)];
      if (i == 0) w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
      text += w;
      text += i + 1 == n ? ".</p>\n" : (i % 13 == 12 ? ", " : " ");
    }
  }
  return text;
}

// A photograph-like JPEG: soft light and colour with fine grain, so that it compresses as
// pictures of an e-book do (some tens to a few hundred KB).
std::string Picture(std::mt19937& random, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  std::uniform_int_distribution<int> hue(0, 359), grain(-14, 14);
  {
    QPainter p(&image);
    QRadialGradient g(w * 0.3, h * 0.35, std::max(w, h));
    g.setColorAt(0, QColor::fromHsv(hue(random), 90, 240));
    g.setColorAt(0.6, QColor::fromHsv(hue(random), 150, 150));
    g.setColorAt(1, QColor::fromHsv(hue(random), 200, 60));
    p.fillRect(image.rect(), g);
  }
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int d = grain(random);
      const QRgb c = line[x];
      line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                     std::clamp(qBlue(c) + d, 0, 255));
    }
  }
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 85)) Fail("cannot write a JPEG picture");
  }
  return bytes.toStdString();
}

std::string Figure(const std::string& file, int w, int h, const std::string& caption) {
  return "<figure><img src=\"" + file + "\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\" alt=\"" + caption + "\"><figcaption>" + caption + "</figcaption></figure>\n";
}

// The start page (about 30 KB of text, four pictures, a style sheet), ten chapters of about
// 15 KB with a plate each, six plates: 22 files. The start page's load event fetches signal.
std::vector<sievomarpack::File> Book(const std::string& signal) {
  std::mt19937 random(11);
  std::vector<sievomarpack::File> files;
  files.push_back(
      {"almanac.css",
       "body { font-family: serif; margin: 2em 8%; line-height: 1.5; color: #222; background: #fbf8f1; }\n"
       "h1, h2 { font-family: sans-serif; color: #35506b; }\n"
       "figure { margin: 1.5em auto; text-align: center; }\n"
       "figcaption { font-size: 90%; font-style: italic; }\n"
       "nav a { display: inline-block; margin: 0 1em 0.5em 0; }\n"
       "img { max-width: 100%; height: auto; border: 1px solid #998; }\n"});
  const std::string onload =
      "<script>\nwindow.addEventListener('load', function () {\n  new Image().src = '" + signal +
      "?' + Date.now();\n});\n</script>\n";
  std::string index = "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>" +
                      std::string(Title) + "</title>\n<link rel=\"stylesheet\" href=\"almanac.css\">\n" +
                      onload + "</head><body>\n<h1>" + Title + "</h1>\n<nav>\n";
  for (int c = 1; c <= 10; ++c)
    index += "<a href=\"chapter" + std::to_string(c) + ".htm\">Chapter " + std::to_string(c) + "</a>\n";
  index += "</nav>\n" + Figure("cover.jpg", 1000, 600, "The marsh at low water");
  files.push_back({"cover.jpg", Picture(random, 1000, 600)});
  for (int f = 1; f <= 3; ++f) {
    index += "<h2>Season " + std::to_string(f) + "</h2>\n" + Prose(random, 7000);
    const std::string name = "figure" + std::to_string(f) + ".jpg";
    index += Figure(name, 640, 427, "Figure " + std::to_string(f));
    files.push_back({name, Picture(random, 640, 427)});
  }
  index += "<h2>Notes</h2>\n" + Prose(random, 7000) + "</body></html>\n";
  files.insert(files.begin(), sievomarpack::File{"index.htm", index});
  for (int c = 1; c <= 10; ++c) {
    const std::string plate = "plate" + std::to_string((c - 1) % 6 + 1) + ".jpg";
    files.push_back({"chapter" + std::to_string(c) + ".htm",
                     "<!DOCTYPE html>\n<html><head><title>Chapter " + std::to_string(c) +
                         "</title><link rel=\"stylesheet\" href=\"almanac.css\"></head><body>\n<h1>Chapter " +
                         std::to_string(c) + "</h1>\n" + Figure(plate, 800, 533, "Plate") +
                         Prose(random, 15000) + "<p><a href=\"index.htm\">Contents</a></p></body></html>\n"});
  }
  for (int p = 1; p <= 6; ++p)
    files.push_back({"plate" + std::to_string(p) + ".jpg", Picture(random, 800, 533)});
  return files;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  if (!(out << bytes) || !(out.flush())) Fail("cannot write " + path);
}

// ----- the signal of the load event -----

// A file outside the book that the start page's load event fetches as a picture: the engine
// keeps a page from files off the network (local content may not reach remote addresses by
// default), but it may read other local files, and their opening is seen with inotify.
class LoadSignal {
 public:
  explicit LoadSignal(const std::string& file) : file_(file) {
    static const char gif[] =
        "GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\4\1\0\0\0\0"
        ",\0\0\0\0\1\0\1\0\0\2\2D\1\0;";
    Write(file, std::string(gif, sizeof gif - 1));
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || inotify_add_watch(fd_, file.c_str(), IN_OPEN) < 0)
      Fail(std::string("no inotify watch: ") + std::strerror(errno));
  }
  ~LoadSignal() { close(fd_); }
  int fd() const { return fd_; }
  std::string url() const {
    return QUrl::fromLocalFile(QString::fromStdString(file_)).toString(QUrl::FullyEncoded).toStdString();
  }

  // Reads the waiting events; true when the file was opened.
  bool Seen() {
    bool opened = false;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n;
           at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
        opened |= (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) != 0;
    return opened;
  }

 private:
  std::string file_;
  int fd_ = -1;
};

// ----- memory of a process tree -----

// The sum of the resident sizes of pid, its descendants and the members of its process group
// (a helper whose parent ended stays in the group), in KiB.
long TreeKiB(pid_t pid) {
  static const long pageKiB = sysconf(_SC_PAGESIZE) / 1024;
  struct Proc {
    pid_t parent, group;
    long pages;
  };
  std::map<pid_t, Proc> procs;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const pid_t p = std::atoi(e.path().filename().c_str());
    if (p <= 0) continue;
    std::ifstream in(e.path() / "stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = s.rfind(')');
    if (close == std::string::npos) continue;
    // After the name and the state: the parent, the group, ..., the resident pages 21st.
    std::vector<long> fields;
    const char* at = s.c_str() + close + 3;
    for (char* end; fields.size() < 21 && *at; at = end) {
      fields.push_back(std::strtol(at, &end, 10));
      if (end == at) break;
    }
    if (fields.size() == 21) procs[p] = {pid_t(fields[0]), pid_t(fields[1]), fields[20]};
  }
  std::set<pid_t> tree{pid};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [p, info] : procs)
      if ((tree.count(info.parent) || info.group == pid) && tree.insert(p).second) grew = true;
  }
  long kib = 0;
  for (pid_t p : tree)
    if (auto it = procs.find(p); it != procs.end()) kib += it->second.pages * pageKiB;
  return kib;
}

// ----- one run -----

struct Run {
  double seconds = 0;
  long peakKiB = 0;
};

// The stub's extraction folders below the TEMP folder of a run (its TEMP path is a folder of
// the user's own inside TMPDIR).
std::vector<std::string> Extracted(const std::string& tmp) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(tmp))
    if (e.path().filename().string().rfind("tamblinot__", 0) == 0) out.push_back(e.path().string());
  return out;
}

void PrintLog(const std::string& log) {
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  if (text.size() > 4000) text = "..." + text.substr(text.size() - 4000);
  std::fprintf(stderr, "--- output of the program:\n%s---\n", text.c_str());
}

// Starts argv in a process group of its own, in a fresh home (config, data, runtime and TEMP
// folders) but with the cache folder of every run (the font and shader caches that a user's
// programs find made), with the terms flag of the title set; samples the tree's memory until the load
// event, and a moment after; then ends the program and waits for its whole tree.
Run TimeStart(const std::string& name, const std::vector<std::string>& argv, const std::string& home,
              const std::string& cache, const std::string& display, LoadSignal& signal, bool isStub) {
  fs::remove_all(home);
  for (const char* sub : {"config", "data", "runtime", "tmp"}) fs::create_directories(home + "/" + sub);
  fs::permissions(home + "/runtime", fs::perms::owner_all);
  const std::string tmp = home + "/tmp", log = home + "/output.log";

  // The terms were accepted in an earlier run: "Terms" = 1 in the title's profile.
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  HKEY key = nullptr;
  const std::string section = std::string("Software\\Gallowmere\\") + Title + "\\LU";
  const DWORD one = 1;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, section.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
          0 ||
      RegSetValueExA(key, "Terms", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one) != 0)
    Fail("cannot set the terms flag");
  RegCloseKey(key);

  // The child's whole environment is made before fork.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, std::size_t(eq - *e))] = eq + 1;
  }
  env["DISPLAY"] = display;
  env["QT_QPA_PLATFORM"] = "xcb";
  env["XDG_CONFIG_HOME"] = home + "/config";
  env["XDG_DATA_HOME"] = home + "/data";
  env["XDG_CACHE_HOME"] = cache;
  env["XDG_RUNTIME_DIR"] = home + "/runtime";
  env["TMPDIR"] = tmp;
  std::vector<std::string> envText;
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (std::string& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  signal.Seen();  // nothing left over from the run before

  Run r;
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(in);
  close(out);
  if (pid < 0) Fail("fork failed");
  setpgid(pid, pid);

  auto failRun = [&](const std::string& what) {
    kill(-pid, SIGKILL);
    while (waitpid(-pid, nullptr, 0) > 0) {
    }
    PrintLog(log);
    Fail(name + ": " + what);
  };

  // To the load event, sampling the memory as it goes.
  Clock::time_point nextSample = start;
  bool loaded = false;
  while (!loaded) {
    const Clock::time_point now = Clock::now();
    if (now >= nextSample) {
      r.peakKiB = std::max(r.peakKiB, TreeKiB(pid));
      nextSample = now + SampleEvery;
    }
    if (now - start > StartLimit) failRun("no load event of the start page within 30 s");
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) failRun("ended before its start page had loaded");
    pollfd p{signal.fd(), POLLIN, 0};
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextSample - Clock::now()).count();
    if (poll(&p, 1, int(std::max<long>(1, wait))) == 1 && signal.Seen()) {
      r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      loaded = true;
    }
  }
  std::vector<std::string> folders = Extracted(tmp);
  if (isStub && folders.size() != 1) failRun("no extraction folder in its TEMP folder");

  // A moment more, still sampled, then the end, which the stub takes as its window's closing.
  for (const Clock::time_point until = Clock::now() + Settle; Clock::now() < until;) {
    r.peakKiB = std::max(r.peakKiB, TreeKiB(pid));
    usleep(useconds_t(std::chrono::microseconds(SampleEvery).count()));
  }
  kill(pid, SIGTERM);
  // The helpers that outlive their parent come to this process (a child subreaper): every
  // member of the group is waited for.
  bool mainEnded = false;
  int mainStatus = 0;
  for (const Clock::time_point until = Clock::now() + EndLimit;;) {
    int status;
    for (pid_t p; (p = waitpid(-pid, &status, WNOHANG)) > 0;)
      if (p == pid) mainEnded = true, mainStatus = status;
    if (mainEnded && kill(-pid, 0) != 0 && errno == ESRCH) break;
    if (Clock::now() > until)
      failRun(mainEnded ? "a helper process outlived the program by 15 s"
                        : "did not end within 15 s of SIGTERM");
    if (!mainEnded) r.peakKiB = std::max(r.peakKiB, TreeKiB(pid));
    usleep(10 * 1000);
  }
  // The stub closes its window and exits with 0; the bare view may also just die of the signal.
  const bool cleanEnd = (WIFEXITED(mainStatus) && WEXITSTATUS(mainStatus) == 0) ||
                        (!isStub && WIFSIGNALED(mainStatus) && WTERMSIG(mainStatus) == SIGTERM);
  if (!cleanEnd) {
    PrintLog(log);
    Fail(name + ": ended with status " + std::to_string(mainStatus) + " after SIGTERM");
  }
  if (isStub && !Extracted(tmp).empty()) {
    PrintLog(log);
    Fail(name + ": the extraction folder " + folders.front() + " is still there after the end");
  }
  fs::remove_all(home);
  return r;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Bench(bool smoke) {
  const int runs = smoke ? 1 : 7;
  const std::string stub = STUB_PROGRAM, bare = BARE_VIEW;
  for (const std::string& program : {stub, bare})
    if (!fs::exists(program)) {
      std::printf("ebook_start_bench: %s is not built; nothing measured\n", program.c_str());
      return 0;
    }
  testsupport::Xvfb x(1280, 1024);
  if (!x.ok()) {
    std::printf("ebook_start_bench: no Xvfb; nothing measured\n");
    return 0;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const char* t = std::getenv("TMPDIR");
  Folder folder{std::string(t && *t ? t : "/tmp") + "/ebook_start_bench.XXXXXX"};
  if (!mkdtemp(folder.path.data())) Fail(std::string("mkdtemp: ") + std::strerror(errno));
  const std::string& dir = folder.path;

  LoadSignal signal(dir + "/loaded.gif");
  const std::vector<sievomarpack::File> files = Book(signal.url());
  std::size_t bytes = 0;
  fs::create_directories(dir + "/plain");
  for (const sievomarpack::File& f : files) {
    Write(dir + "/plain/" + f.name, f.bytes);
    bytes += f.bytes.size();
  }
  sievomarpack::Options options;
  options.title = Title;
  const std::string book = dir + "/SaltMarshAlmanac";
  sievomarpack::WritePackage(stub, files, options, book);

  std::vector<double> stubTimes, bareTimes;
  std::vector<long> stubPeaks, barePeaks;
  // One unmeasured start of each first (engine files into the page cache, the caches made),
  // also in a smoke run, then alternating.
  for (int i = -1; i < runs; ++i) {
    Run s, b;
    auto runStub = [&] {
      s = TimeStart("Sievomar", {book}, dir + "/home", dir + "/cache", x.display(), signal, true);
    };
    auto runBare = [&] {
      b = TimeStart("bare_view", {bare, dir + "/plain/index.htm"}, dir + "/home", dir + "/cache", x.display(),
                    signal, false);
    };
    if (i % 2 == 0) {
      runStub();
      runBare();
    } else {
      runBare();
      runStub();
    }
    if (i < 0) continue;
    stubTimes.push_back(s.seconds);
    bareTimes.push_back(b.seconds);
    stubPeaks.push_back(s.peakKiB);
    barePeaks.push_back(b.peakKiB);
  }

  const double ts = Median(stubTimes), tb = Median(bareTimes);
  std::printf(
      "ebook_start_bench: start to the start page's load event, %zu files of %.1f MB, on Xvfb, median of %d "
      "run(s)\n",
      files.size(), double(bytes) / 1e6, runs);
  std::printf("  e-book (Sievomar, terms accepted): %8.1f ms\n", ts * 1000);
  std::printf("  bare web view, same page as files: %8.1f ms\n", tb * 1000);
  auto each = [](const std::vector<double>& v) {
    std::string text;
    for (double t : v) text += " " + std::to_string(int(t * 1000 + 0.5));
    return text;
  };
  std::printf("  each run, in order (ms): e-book%s; bare view%s\n", each(stubTimes).c_str(),
              each(bareTimes).c_str());
  std::printf("  ratio e-book / bare: %.2f (goal: %.1f or less)%s\n", ts / tb, TargetRatio,
              smoke ? " [smoke run: not judged]" : "");
  std::printf("  peak memory of the process tree (sum of RSS), median of the runs' peaks (highest):\n");
  std::printf("    e-book: %ld MiB (%ld MiB), bare view: %ld MiB (%ld MiB)\n", Median(stubPeaks) / 1024,
              *std::max_element(stubPeaks.begin(), stubPeaks.end()) / 1024, Median(barePeaks) / 1024,
              *std::max_element(barePeaks.begin(), barePeaks.end()) / 1024);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  for (int i = 1; i < argc; ++i) smoke |= std::strcmp(argv[i], "--smoke") == 0;
  try {
    return Bench(smoke);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ebook_start_bench: %s\n", e.what());
    return 1;
  }
}
