// A page with 100 pictures, loaded through "Lumivex:" from a package and, in the same run,
// the same files through file:// by the same engine, each by a fresh browser control.
// Figure to reach: the "Lumivex:" load takes at most 1.5 times as long as the file:// load.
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
  lumivexpack::Options options;
  options.publicationId = "bench";
  lumivexpack::WritePackage(program, files, options, dir + "/book");

  ComServer().Initialize();
  RegisterScheme();
  PackageFile = dir + "/book";

  const int rounds = smoke ? 1 : 7;
  std::vector<double> viaScheme, viaFile;
  LoadTime("Lumivex:index.htm");  // the engine's own start-up is not measured
  for (int r = 0; r < rounds; ++r) {
    viaScheme.push_back(LoadTime("Lumivex:index.htm"));
    viaFile.push_back(LoadTime(dir + "/files/index.htm"));
  }
  UnregisterScheme();
  FinalizeIEProtocol();
  std::filesystem::remove_all(dir);

  double s = Median(viaScheme), f = Median(viaFile);
  std::printf("page with %d pictures, median of %d loads\n", Pictures, rounds);
  std::printf("  Lumivex: %8.1f ms\n", s);
  std::printf("  file://  %8.1f ms\n", f);
  std::printf("  ratio    %8.2f (goal: 1.5 or less)\n", f > 0 ? s / f : 0.0);
  return s < 0 || f < 0 ? 1 : 0;
}
