// The main of every test program: a fresh folder for each test (registry hives, TEMP,
// freedesktop data), the offscreen platform, and one application object.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/browser/engine.h"
#include "platform/win/codepage.h"

namespace {

// The machine's MIME database (shared-mime-info's folder), looked up once, before the tests
// hide the machine's data folders.
const std::string& MachineMimeFolder() {
  static const std::string found = [] {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (size_t at = 0; at <= list.size();) {
      const size_t end = std::min(list.find(':', at), list.size());
      const std::string folder = list.substr(at, end - at) + "/mime";
      if (end > at && std::filesystem::is_regular_file(folder + "/mime.cache")) return folder;
      at = end + 1;
    }
    return std::string();
  }();
  return found;
}

class FreshFolders : public testing::EmptyTestEventListener {
 public:
  explicit FreshFolders(std::string base) : base_(std::move(base)) { MachineMimeFolder(); }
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
    // Content types as the machine knows them, in a data folder of their own: the machine's
    // applications stay out of sight.
    std::string dataDirs = dir_ + "/data";
    std::error_code ec;
    if (!MachineMimeFolder().empty() && std::filesystem::create_directories(dir_ + "/machine", ec)) {
      std::filesystem::create_directory_symlink(MachineMimeFolder(), dir_ + "/machine/mime", ec);
      if (!ec) dataDirs += ":" + dir_ + "/machine";
    }
    setenv("XDG_DATA_DIRS", dataDirs.c_str(), 1);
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
