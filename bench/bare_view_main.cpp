// The bare side of the e-book's start-up benchmark: one web view of the engine, nothing else,
// showing a page from a plain file, maximised. "bare_view PAGE".
#include <QApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

#include "platform/browser/engine.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_view PAGE\n");
    return 2;
  }
  browser::PrepareEngine();  // the stub's engine flags (the sandbox is off only as root)
  QApplication app(argc, argv);
  QWebEngineView view;
  // Where no window manager runs, maximised alone keeps the default size: take the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) view.setGeometry(screen->availableGeometry());
  view.showMaximized();
  view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
  return app.exec();
}
