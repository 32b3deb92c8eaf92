// The stub's end: what it deletes when the reader closes it or the session ends, the boxes of
// packages it cannot show, and the extraction folder's name when runs start in one second.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/testsupport/testsupport.h"
#include "stub/e2e/program.h"

namespace stube2e {
namespace {

namespace fs = std::filesystem;
using testsupport::FolderContents;

TEST_F(SievomarProgram, AtTheEndThePackageFilesAndTheFolderGoAndOnlyTheReadersFileStays) {
  AcceptedBefore(kTitle);
  Pack(BookFiles());
  std::map<std::string, std::string> package;
  for (const sievomarpack::File& f : BookFiles()) package[f.name] = f.name == "picture.png" ? f.bytes : "";
  const struct {
    const char* what;
    bool signal;      // the session ends (SIGTERM), or the reader closes the window
    bool readerFile;  // the reader put a file of their own into the folder
  } cases[] = {{"closed", false, false}, {"closed with a file of the reader's", false, true},
               {"session end", true, false}, {"session end with a file of the reader's", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    ASSERT_TRUE(Shows(Pages()[0].rgb));
    const std::vector<std::string> folders = ExtractionFolders();
    ASSERT_EQ(folders.size(), 1u);
    const std::string folder = TempFolder() + folders[0];
    std::map<std::string, std::string> extracted = FolderContents(folder);
    for (auto& [name, bytes] : extracted)
      if (name != "picture.png") bytes.clear();  // pages are rebranded
    EXPECT_EQ(extracted, package);
    if (c.readerFile) testsupport::WriteFile(folder + "/notes.txt", "the reader's");

    if (c.signal) ASSERT_EQ(kill(pid_t(stub_->processId()), SIGTERM), 0);
    else ASSERT_TRUE(testsupport::CloseWindow(x_->display(), std::stoul(MainWindow())));
    ASSERT_TRUE(Ends(*stub_));
    EXPECT_EQ(stub_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(stub_->exitCode(), 0);
    if (c.readerFile) {
      EXPECT_EQ(FolderContents(folder), (std::map<std::string, std::string>{{"notes.txt", "the reader's"}}));
      fs::remove_all(folder);
    } else {
      EXPECT_FALSE(fs::exists(folder));
    }
  }
}

enum class Package { kUnmerged, kEmptyTable, kNoPage };

TEST_F(SievomarProgram, APackageThatCannotBeShownSaysWhyAndLeavesNothing) {
  const struct {
    const char* what;
    Package package;
    const char* caption;
    std::vector<std::string> boxes;
    int exitCode;
  } cases[] = {
      {"the stub itself", Package::kUnmerged, "Ebook",
       {"Stub not merged with any HTML/image files", "Stub not merged with form files"}, 1},
      {"an empty file table", Package::kEmptyTable, kTitle,
       {"There are no HTML/image files in the package", "There are no image files in the package"}, 1},
      {"a package without a page", Package::kNoPage, kTitle, {"No HTML file in ebook"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AcceptedBefore(c.caption);
    switch (c.package) {
      case Package::kUnmerged:
        fs::copy_file(StubProgram(), book_, fs::copy_options::overwrite_existing);
        break;
      case Package::kEmptyTable:
        sievomarpack::WriteDamaged(StubProgram(), Titled(kTitle), sievomarpack::RawTable{}, "", book_);
        break;
      case Package::kNoPage:
        Pack({{"picture.png", testsupport::Png(20, 20, 0xFF0000)}, {"notes.txt", "text"}});
        break;
    }
    Start();
    ASSERT_NO_FATAL_FAILURE(AnswerBoxes(c.caption, c.boxes));
    ASSERT_TRUE(Ends(*stub_));
    EXPECT_EQ(stub_->exitCode(), c.exitCode);
    EXPECT_TRUE(ExtractionFolders().empty());
  }
}

// Runs that start in the same second as others take the next name of "", "x", "xx" and
// "xxx"; where all four stand, start-up stops. The folders that stand are made here for
// every second the run may start in, each holding a file named like a package file.
TEST_F(SievomarProgram, ARunTakesTheNextFreeNameOfItsSecondAndTheFifthStops) {
  AcceptedBefore(kTitle);
  Pack(BookFiles());
  const std::string temp = TempFolder();
  for (size_t taken = 0; taken <= 4; ++taken) {
    SCOPED_TRACE(std::to_string(taken) + " names taken");
    for (const std::string& f : ExtractionFolders()) fs::remove_all(temp + f);
    const long long now = std::time(nullptr);
    const long long first = now - 2, last = now + 60;
    for (long long t = first; t <= last; ++t)
      for (size_t x = 0; x < taken; ++x)
        testsupport::WriteFile(temp + "tamblinot__" + std::to_string(t) + std::string(x, 'x') + "/index.htm",
                               "the reader's");
    const auto before = FolderContents(temp);
    const std::vector<std::string> made = ExtractionFolders();

    Start();
    if (taken < 4) {
      ASSERT_TRUE(Shows(Pages()[0].rgb));
      std::vector<std::string> created;
      for (const std::string& f : ExtractionFolders())
        if (std::find(made.begin(), made.end(), f) == made.end()) created.push_back(f);
      ASSERT_EQ(created.size(), 1u);
      const std::string name = created[0];
      const size_t digits = name.find_first_not_of("0123456789", 11);
      const long long second = std::stoll(name.substr(11, digits - 11));
      EXPECT_GE(second, first);
      EXPECT_LE(second, last);
      EXPECT_EQ(name, "tamblinot__" + std::to_string(second) + std::string(taken, 'x'));
      EXPECT_TRUE(fs::exists(temp + name + "/index.htm"));
      ASSERT_TRUE(testsupport::CloseWindow(x_->display(), std::stoul(MainWindow())));
    } else {
      ASSERT_NO_FATAL_FAILURE(AnswerBoxes(kTitle, {"Error - unable to create TEMP folder"}));
    }
    ASSERT_TRUE(Ends(*stub_));
    EXPECT_EQ(stub_->exitCode(), 0);
    EXPECT_EQ(FolderContents(temp), before) << "the folders that stood were touched";
  }
}

}  // namespace
}  // namespace stube2e
