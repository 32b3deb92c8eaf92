// The main of every test program: a fresh folder for each test (registry hives, TEMP,
// freedesktop data), the offscreen platform, and one application object.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/browser/engine.h"
#include "platform/win/codepage.h"

namespace {

class FreshFolders : public testing::EmptyTestEventListener {
 public:
  explicit FreshFolders(std::string base) : base_(std::move(base)) {}
  void OnTestStart(const testing::TestInfo&) override { MakeNew(); }
  void OnTestEnd(const testing::TestInfo&) override { Remove(); }
  void MakeNew() {
    std::string tmpl = base_ + "/lumivex-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
    for (const char* sub : {"/config", "/data", "/tmp", "/home"})
      std::filesystem::create_directories(dir_ + sub);
    setenv("LUMIVEX_TEST_DIR", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir_ + "/data").c_str(), 1);
    setenv("TMPDIR", (dir_ + "/tmp").c_str(), 1);
  }
  void Remove() {
    if (dir_.empty() || std::getenv("LUMIVEX_KEEP_TEST_DIRS")) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }

 private:
  std::string base_;
  std::string dir_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* t = std::getenv("TMPDIR");
  std::string base = t && *t ? t : "/tmp";
  FreshFolders appFolders(base);  // the application object's own, kept for the whole run
  appFolders.MakeNew();
  testing::UnitTest::GetInstance()->listeners().Append(new FreshFolders(base));
  win::InitAnsiCodePage();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  browser::PrepareEngine();
  QApplication app(argc, argv);
  win::InitAnsiCodePage();  // the application object has set the locale again
  int rc = RUN_ALL_TESTS();
  appFolders.Remove();
  return rc;
}
