// Test helper for the hot key tests, run under a private X server:
//   hotkey_probe focus            a window that takes the focus and prints each key it gets
//   hotkey_probe hotkey MODS VK   registers hot key 0 of a window and prints each WM_HOTKEY;
//                                 the line "unregister" on standard input unregisters it
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/win/hotkey.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class FocusWindow : public QWidget {
 protected:
  void focusInEvent(QFocusEvent*) override { Say("focused"); }
  void keyPressEvent(QKeyEvent* e) override {
    Say("key " + QKeySequence(e->key()).toString().toStdString());
  }
};

class HotKeyWindow : public QWidget {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == win::MessageEvent::Type()) {
      auto* m = static_cast<win::MessageEvent*>(e);
      Say("message " + std::to_string(m->message) + " " + std::to_string(m->wParam) + " " +
          std::to_string(m->lParam));
      return true;
    }
    return QWidget::event(e);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "focus") {
    FocusWindow w;
    w.setFocusPolicy(Qt::StrongFocus);
    w.setWindowTitle("focus probe");
    w.resize(200, 100);
    w.show();
    w.activateWindow();
    return app.exec();
  }
  if (mode == "hotkey" && argc > 3) {
    HotKeyWindow w;
    w.setWindowTitle("hot key probe");
    w.resize(200, 100);
    const UINT mods = UINT(std::strtoul(argv[2], nullptr, 0));
    const UINT vk = UINT(std::strtoul(argv[3], nullptr, 0));
    Say("registered " + std::to_string(RegisterHotKey(&w, 0, mods, vk)));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
      char buf[256];
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        app.quit();
        return;
      }
      if (std::string(buf, size_t(n)).find("unregister") != std::string::npos)
        Say("unregistered " + std::to_string(UnregisterHotKey(&w, 0)));
    });
    return app.exec();
  }
  return 2;
}
