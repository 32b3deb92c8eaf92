// A window titled "Key witness" that prints "key " and the name of every key pressed in it,
// one line each, so that a test can tell which keys reached it.
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include <cstdio>

namespace {

class Witness : public QWidget {
 protected:
  void keyPressEvent(QKeyEvent* e) override {
    std::printf("key %s\n", QKeySequence(e->key()).toString().toUtf8().constData());
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Witness w;
  w.setWindowTitle("Key witness");
  w.resize(240, 120);
  w.move(900, 40);
  w.show();
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
