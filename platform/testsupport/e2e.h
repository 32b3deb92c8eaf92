// The frame of the end-to-end tests: built programs started on a private X server and used
// as a person would, with keys and clicks from xdotool, windows found and captions read with
// it, and the screen looked at in screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"

namespace testsupport {

// The screen as a picture.
struct Screen {
  QImage image;
  // Outside the picture (no window found): a value no colour has.
  unsigned Rgb(int x, int y) const { return image.valid(x, y) ? image.pixel(x, y) & 0xFFFFFF : 0x1000000; }
  // Pixels of the rectangle that differ from other's.
  int Differences(const Screen& other, int x, int y, int w, int h) const;
};

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The non-empty lines of a text.
std::vector<std::string> Lines(const std::string& text);

class ProgramTest : public testing::Test {
 protected:
  // Skips the test where xdotool, ImageMagick's import or Xvfb is missing; derived fixtures
  // call it first and return when IsSkipped().
  void SetUp() override;
  // Ends what is still running; after a failure shows what the programs and the server said.
  void TearDown() override;

  // Starts a program on the private X server, in a process group of its own, with the
  // environment env_ and the working folder workDir_.
  QProcess& Launch(const std::string& program, const QStringList& args = {});
  static void End(QProcess& p);
  static bool Ends(QProcess& p, int timeoutMs = 30000);
  static std::string ErrorFile(size_t i);

  // xdotool with a time limit, so that no wait of its own can hold the test.
  std::string X(const std::string& args);
  // The first visible window of p whose name matches, other than except; "" when none comes
  // before p ends or the time is up.
  std::string WaitForWindow(QProcess& p, const std::string& name, const std::string& except = "",
                            int timeoutMs = 30000);
  // The visible top-level windows of p.
  std::vector<std::string> Windows(QProcess& p);
  bool Gone(const std::string& id);
  // Keys go to the focused window; programs focus their windows a moment after they show.
  bool Focused(const std::string& id);
  // Types text, UTF-8 whatever locale the test runs in, into the focused window.
  void Type(const std::string& text);
  std::string WindowName(const std::string& id);
  Geometry WindowGeometry(const std::string& id);
  Screen Shot();

  std::unique_ptr<Xvfb> x_;
  QProcessEnvironment env_;  // what the programs get, besides the display
  std::string workDir_;      // the folder they work in
  std::vector<std::unique_ptr<QProcess>> programs_;
  bool withoutLocale_ = false;  // programs start with no locale in their environment
};

}  // namespace testsupport
