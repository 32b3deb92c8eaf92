/*
 * Checks hot key registration in two settings: inside the test process, where there is no X
 * display and it has to fail, and on a private X server with real key presses. There, separate
 * hotkey_probe processes play the focused program, the owner of the hot key and a rival, and are
 * judged by the lines they print. A plain "a" pressed after the keys under test serves as a
 * marker: once the focused program reports it, the earlier keys have had their turn, so counts of
 * what did not arrive mean something.
 */
#include "platform/win/hotkey.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/testsupport/testsupport.h"

namespace {

TEST(HotKey, RegistrationFailsWithoutAnXDisplay) {
  QWidget w;  // the tests run on the offscreen platform
  EXPECT_FALSE(RegisterHotKey(&w, 0, 0, VK_ESCAPE));
  EXPECT_FALSE(UnregisterHotKey(&w, 0));
  EXPECT_FALSE(RegisterHotKey(nullptr, 0, 0, VK_ESCAPE));
}

// One program on the private X server, with what it printed so far.
class Probe {
 public:
  Probe(const std::string& display, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    p_.setProcessEnvironment(env);
    p_.setProcessChannelMode(QProcess::SeparateChannels);
    p_.start(BUILD_DIR "/platform/win/hotkey_probe", args);
  }
  ~Probe() {
    p_.kill();
    p_.waitForFinished(5000);
  }
  // Adds what has arrived since the last call to out_, so the text covers the program's whole run
  // and the counts in Lines never go down.
  const std::string& Output() {
    out_ += p_.readAllStandardOutput().toStdString();
    return out_;
  }
  bool Says(const std::string& line, int count = 1) {
    return testsupport::WaitUntil([&] { return Lines(line) >= count; });
  }
  int Lines(const std::string& line) {
    const std::string& out = Output();
    int n = 0;
    // A match has to be a whole line, begun by the start of the output or a newline. Otherwise
    // "registered 1" would also be found inside "unregistered 1".
    for (std::size_t at = 0; (at = out.find(line + "\n", at)) != std::string::npos; ++at)
      if (at == 0 || out[at - 1] == '\n') ++n;
    return n;
  }
  void Tell(const char* line) { p_.write(line), p_.write("\n"); }

 private:
  QProcess p_;
  std::string out_;
};

// The line HotKeyWindow prints for hot key 0. For Ctrl+Alt+K the last number is (75 << 16) | 3 =
// 4915203.
std::string Message(UINT mods, UINT vk) {
  return "message " + std::to_string(WM_HOTKEY) + " 0 " + std::to_string((vk << 16) | mods);
}

TEST(HotKeyDesktop, TheKeyGoesToTheRegisteringWindowAndToNoOtherProgram) {
  // Declared before the probes, so that it is destroyed after them and the server outlives its
  // clients.
  testsupport::Xvfb x;
  ASSERT_TRUE(x.ok());
  auto xdotool = [&](const std::string& keys) {
    int status = -1;
    testsupport::Run("xdotool key " + keys, x.display(), &status);
    ASSERT_EQ(status, 0) << keys;
  };
  Probe focused(x.display(), {"focus"});
  ASSERT_TRUE(focused.Says("focused")) << focused.Output();

  struct Case {
    UINT mods;
    UINT vk;
    std::string hotKey;     // pressed as the hot key, whatever the lock keys
    std::string otherKey;   // near miss, reaches the focused program
    std::string otherSeen;  // as that program names it, the freed hot key too
  };
  const Case cases[] = {
      {0, VK_ESCAPE, "Escape", "shift+Escape", "key Esc"},
      {MOD_CONTROL | MOD_ALT, 'K', "ctrl+alt+k", "ctrl+k", "key K"},
      {MOD_SHIFT, VK_F1 + 4, "shift+F5", "F5", "key F5"},
  };
  int marks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hotKey);
    Probe owner(x.display(), {"hotkey", QString::number(c.mods), QString::number(c.vk)});
    ASSERT_TRUE(owner.Says("registered 1")) << owner.Output();

    xdotool(c.hotKey);
    // A lock key that is on counts as a modifier in X, so the hot key has to work with it too. The
    // second press turns the lock off again for the next step.
    xdotool("Num_Lock " + c.hotKey + " Num_Lock");
    xdotool("Caps_Lock " + c.hotKey + " Caps_Lock");
    EXPECT_TRUE(owner.Says(Message(c.mods, c.vk), 3)) << owner.Output();
    xdotool(c.otherKey + " a");
    // The focused program lives through all the cases, so its markers add up: two for each case,
    // six at the end.
    ASSERT_TRUE(focused.Says("key A", ++marks)) << focused.Output();
    // The one line is the near miss. The hot key would print the same name, so a press that leaked
    // through would raise the count.
    EXPECT_EQ(focused.Lines(c.otherSeen), 1) << focused.Output();
    EXPECT_EQ(owner.Lines(Message(c.mods, c.vk)), 3) << owner.Output();

    // Another program cannot take the key while it is held.
    {
      Probe rival(x.display(), {"hotkey", QString::number(c.mods), QString::number(c.vk)});
      EXPECT_TRUE(rival.Says("registered 0")) << rival.Output();
    }

    owner.Tell("unregister");
    ASSERT_TRUE(owner.Says("unregistered 1")) << owner.Output();
    xdotool(c.otherKey + " " + c.hotKey + " a");
    ASSERT_TRUE(focused.Says("key A", ++marks)) << focused.Output();
    EXPECT_EQ(owner.Lines(Message(c.mods, c.vk)), 3) << owner.Output();
    EXPECT_EQ(focused.Lines(c.otherSeen), 3) << "the near miss again, then the freed key";
  }
}

}  // namespace
