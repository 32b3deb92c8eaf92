// The demo e-book's pages driving the stub, as a reader uses them with the keyboard: its form
// page saves the spreadsheet forms and opens one, its extras page starts the book's program
// and opens its PDF file, and the page that asked stays on show each time.
#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"
#include "stub/e2e/program.h"

namespace stube2e {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TestDir;
using testsupport::WaitUntil;
using testsupport::WriteFile;

const std::string kDemoTitle = "A Small Book of Tea";  // scripts/pack-ebook.sh names the demo so
const std::string kEbook = SOURCE_DIR "/examples/ebook/";
const std::string kEnd(1, '\0');

using Pick = std::function<bool(const std::string& tag)>;
Pick Has(const std::string& text) {
  return [text](const std::string& tag) { return tag.find(text) != std::string::npos; };
}

// How many presses of Tab from the top of page reach the first element that pick chooses
// among those Tab goes through, in the page's order; 0 for none. Hidden sections do not count.
int TabsTo(const std::string& page, const Pick& pick) {
  const std::string shown = std::regex_replace(page, std::regex("<!--[\\s\\S]*?-->"), "");
  static const std::regex focusable(
      R"(<(a\s[^>]*\bhref\s*=|select\b|textarea\b|button\b|input\b(?![^>]*type=.?hidden))[^>]*>)", std::regex::icase);
  int n = 0;
  for (std::sregex_iterator t(shown.begin(), shown.end(), focusable), end; t != end; ++t) {
    ++n;
    if (pick(t->str())) return n;
  }
  return 0;
}

// A program that appends its arguments, argument zero first, and its folder to log, one line
// a run, each value ended by a zero byte.
std::string Recorder(const std::string& log) {
  return "#!/bin/sh\nPATH=/usr/bin:/bin\n{ printf '%s\\0' \"$0\" \"$@\" \"$(pwd)\"; echo; } >> '" + log + "'\n";
}

std::vector<std::string> Runs(const std::string& log) {
  std::vector<std::string> out;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class DemoBook : public SievomarProgram {
 protected:
  void SetUp() override {
    SievomarProgram::SetUp();
    if (IsSkipped()) return;
    const std::string dir = TestDir();
    int status = -1;
    testsupport::Run("'" SOURCE_DIR "/scripts/pack-ebook.sh' '" BUILD_DIR "/tools/sievomar-pack' '" + StubProgram() +
                         "' '" + book_ + "'",
                     "", &status);
    ASSERT_EQ(status, 0) << "packing the demo e-book";
    AcceptedBefore(kDemoTitle);
    // The desktop's applications for spreadsheets and PDF files, in the test's own folders.
    for (const char* kind : {"xls", "pdf"}) {
      const std::string reader = dir + "/readers/" + kind + " reader";
      WriteFile(reader, Recorder(dir + "/" + kind + ".log"));
      chmod(reader.c_str(), 0755);
      WriteFile(dir + "/data/applications/" + kind + ".desktop",
                "[Desktop Entry]\nType=Application\nName=" + std::string(kind) + "\nExec=\"" + reader + "\" %f\n");
    }
    WriteFile(dir + "/config/mimeapps.list",
              "[Default Applications]\napplication/vnd.ms-excel=xls.desktop\napplication/pdf=pdf.desktop\n");
    workDir_ = dir + "/work";
    fs::create_directories(workDir_);
    Start();
    start_ = Heading();
    ASSERT_FALSE(start_.isNull()) << "no page shown";
    main_ = MainWindow();
    folder_ = TempFolder() + (ExtractionFolders().empty() ? "" : ExtractionFolders()[0] + "/");
  }

  // The top of the page, where its heading stands, once it has stopped changing: it tells
  // one page from another.
  QImage Heading() {
    auto plain = [](const QImage& image) {
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (image.pixel(x, y) != image.pixel(0, 0)) return false;
      return true;
    };
    QImage last, now;
    WaitUntil([&] {
      last = now;
      const QImage screen = Shot().image;
      now = screen.isNull() ? QImage() : screen.copy(0, 30, screen.width(), 80);
      return !now.isNull() && now == last && !plain(now);
    });
    return now;
  }

  // From the top of the page shown from page, Tab to the element that pick chooses, then
  // keys there.
  void Press(const std::string& page, const Pick& pick, const std::string& keys = "Return") {
    const int tabs = TabsTo(ReadFile(folder_ + page), pick);
    ASSERT_GT(tabs, 0) << "nothing to go to on " << page;
    // A click on the page's margin starts Tab's walk at the top.
    X("windowfocus --sync " + main_);
    X("mousemove --window " + main_ + " 1220 60 click 1");
    std::string walk;
    for (int i = 0; i < tabs; ++i) walk += " Tab";
    X("key --delay 30" + walk + " " + keys);
  }

  // The stub's visible window named name, other than the main window.
  std::string Find(const std::string& name) { return WaitForWindow(*stub_, name, main_); }

  // Answers the save dialog with path, typed over the proposed name, which stands selected.
  void SaveAs(const std::string& path) {
    const std::string dialog = Find("^Select where to save the new form$");
    ASSERT_FALSE(dialog.empty()) << "no save dialog";
    X("windowfocus --sync " + dialog);
    Type(path);
    ASSERT_NO_FATAL_FAILURE(Answer(dialog, "Return"));
  }

  std::string main_, folder_;
  QImage start_;  // the start page's heading
};

TEST_F(DemoBook, TheFormsAreSavedTheProgramRunsAndThePdfFileOpensWhileThePageStays) {
  const std::string dir = TestDir();
  ASSERT_FALSE(main_.empty());
  ASSERT_FALSE(ExtractionFolders().empty());
  ASSERT_NO_FATAL_FAILURE(Press("index.htm", Has("forms.htm")));
  // A heading taken before the navigation began would still be the old page's: wait for the new one.
  QImage forms;
  ASSERT_TRUE(WaitUntil([&] { return (forms = Heading()) != start_; })) << "the form page is not shown";

  // The list's first form, opened after saving: the reader of spreadsheets gets the copy.
  fs::create_directories(dir + "/saved");
  ASSERT_NO_FATAL_FAILURE(Press("forms.htm", Has("type=\"submit\"")));
  ASSERT_NO_FATAL_FAILURE(SaveAs(dir + "/saved/tasting copy"));
  ASSERT_TRUE(WaitUntil([&] { return Runs(dir + "/xls.log").size() == 1; })) << "the copy was not opened";
  const std::string copy = dir + "/saved/tasting copy.xls";
  EXPECT_EQ(Runs(dir + "/xls.log")[0], dir + "/readers/xls reader" + kEnd + copy + kEnd + workDir_ + kEnd);
  EXPECT_EQ(ReadFile(copy), ReadFile(kEbook + "tasting-log.xls"));
  EXPECT_EQ(Heading(), forms);

  // The second form with the box unticked: saved, and a box says so.
  ASSERT_NO_FATAL_FAILURE(Press("forms.htm", Has("name=\"f\""), "Down Tab space Tab Return"));
  ASSERT_NO_FATAL_FAILURE(SaveAs(dir + "/saved/budget.xls"));
  const std::string box = Find("^" + kDemoTitle + "$");
  ASSERT_FALSE(box.empty()) << "no box";
  EXPECT_EQ(Copy(box).text, "New form generated and saved");
  ASSERT_NO_FATAL_FAILURE(Answer(box, "Return"));
  EXPECT_EQ(ReadFile(dir + "/saved/budget.xls"), ReadFile(kEbook + "tea-budget.xls"));
  EXPECT_EQ(Runs(dir + "/xls.log").size(), 1u);
  EXPECT_EQ(Heading(), forms);

  ASSERT_NO_FATAL_FAILURE(Press("forms.htm", Has("extras.htm")));
  QImage extras;
  ASSERT_TRUE(WaitUntil([&] { return (extras = Heading()) != forms; })) << "the extras page is not shown";

  // The book's program runs and leaves its mark in the TEMP folder it was given.
  ASSERT_NO_FATAL_FAILURE(Press("extras.htm", Has("greeting.exe")));
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(dir + "/tmp/sievomar-demo-ran.txt"); })) << "no mark";
  EXPECT_EQ(Heading(), extras);

  ASSERT_NO_FATAL_FAILURE(Press("extras.htm", Has("brew-card.pdf")));
  ASSERT_TRUE(WaitUntil([&] { return Runs(dir + "/pdf.log").size() == 1; })) << "the PDF file was not opened";
  EXPECT_EQ(Runs(dir + "/pdf.log")[0],
            dir + "/readers/pdf reader" + kEnd + folder_ + "brew-card.pdf" + kEnd + workDir_ + kEnd);
  EXPECT_EQ(Heading(), extras);
  EXPECT_EQ(stub_->state(), QProcess::Running);
}

}  // namespace
}  // namespace stube2e
