// A page with 100 pictures, loaded through "Lumivex:" from a package and, in the same run,
// the same files through file:// by the same engine, each by a fresh browser control; with
// the page and its pictures alone in the package (101 entries) and behind 19,899 other
// entries (20,000 in all), since every request walks the file list up to its entry.
// Figure to reach: the "Lumivex:" load takes at most 1.5 times as long as the file:// load,
// also at 20,000 entries. A load that fails (or shows fewer pictures) fails the benchmark.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/browser/WebBrowser.h"
#include "platform/browser/engine.h"
#include "platform/com/ComServ.h"
#include "platform/testsupport/testsupport.h"
#include "platform/win/codepage.h"
#include "tools/lumivexpack.h"
#include "viewer/IEProtocol.h"

namespace {

constexpr int Pictures = 100;

std::string Png(int i) {
  QImage img(96, 96, QImage::Format_RGB32);
  img.fill(QColor::fromHsv(i * 3 % 360, 200, 200));
  for (int y = 0; y < 96; y += 8) img.setPixel(i % 96, y, 0);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes.toStdString();
}

// Milliseconds from Navigate to the document's completion (its pictures loaded), or -1.
double LoadTime(const std::string& url) {
  browser::WebBrowser browser;
  browser.resize(800, 600);
  browser.show();
  bool done = false;
  browser.OnDocumentComplete = [&](IDispatch*, const std::string&) { done = true; };
  QElapsedTimer timer;
  timer.start();
  browser.Navigate(url);
  if (!testsupport::WaitUntil([&] { return done; }, 60000)) return -1;
  double ms = double(timer.nsecsElapsed()) / 1e6;
  // Count only a load whose pictures all arrived.
  int shown = -1;
  browser.View()->page()->runJavaScript(
      "Array.from(document.images).filter(i => i.naturalWidth == 96).length",
      [&](const QVariant& v) { shown = v.toInt(); });
  testsupport::WaitUntil([&] { return shown >= 0; });
  return shown == Pictures ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  for (int i = 1; i < argc; ++i) smoke = smoke || std::strcmp(argv[i], "--smoke") == 0;

  win::InitAnsiCodePage();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  browser::PrepareEngine();
  QApplication app(argc, argv);
  win::InitAnsiCodePage();  // the application object has set the locale again

  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/protocol_bench.XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string page = "<html><body>";
  std::vector<lumivexpack::Entry> files;
  for (int i = 0; i < Pictures; ++i) {
    std::string name = "img/p" + std::to_string(i) + ".png";
    page += "<img src='" + name + "'>";
    files.push_back({name, Png(i)});
  }
  page += "</body></html>";
  files.push_back({"index.htm", page});
  for (const auto& f : files) testsupport::WriteFile(dir + "/files/" + f.relativePath, f.bytes);
  std::string program = testsupport::WriteFile(dir + "/program", std::string(64 * 1024, '\x90'));

  ComServer().Initialize();
  RegisterScheme();

  const int rounds = smoke ? 1 : 7;
  bool failed = false;
  for (int entries : {int(files.size()), 20000}) {
    // Other entries first: the page and its pictures are the last of the list.
    std::vector<lumivexpack::Entry> all;
    for (int i = int(files.size()); i < entries; ++i)
      all.push_back({"other/f" + std::to_string(i) + ".htm", std::string(200 + i % 100, 'x')});
    all.insert(all.end(), files.begin(), files.end());
    lumivexpack::Options options;
    options.publicationId = "bench";
    std::string book = dir + "/book" + std::to_string(entries);
    lumivexpack::WritePackage(program, all, options, book);
    PackageFile = book;

    std::vector<double> viaScheme, viaFile;
    // The engine's own start-up is not measured; the load must still succeed.
    failed = failed || LoadTime("Lumivex:index.htm") < 0;
    for (int r = 0; r < rounds; ++r) {
      viaScheme.push_back(LoadTime("Lumivex:index.htm"));
      viaFile.push_back(LoadTime(dir + "/files/index.htm"));
    }
    int failures = int(std::count(viaScheme.begin(), viaScheme.end(), -1.0) +
                       std::count(viaFile.begin(), viaFile.end(), -1.0));
    failed = failed || failures > 0;
    double s = Median(viaScheme), f = Median(viaFile);
    std::printf("page with %d pictures, %d entries in the package, median of %d loads\n", Pictures,
                entries, rounds);
    std::printf("  Lumivex: %8.1f ms\n", s);
    std::printf("  file://  %8.1f ms\n", f);
    if (failures > 0)
      std::printf("  %d loads failed\n", failures);
    else
      std::printf("  ratio    %8.2f (goal: 1.5 or less)\n", s / f);
    std::fflush(stdout);
  }
  UnregisterScheme();
  FinalizeIEProtocol();
  std::filesystem::remove_all(dir);
  if (failed) std::fprintf(stderr, "protocol_bench: a load failed\n");
  return failed ? 1 : 0;
}
