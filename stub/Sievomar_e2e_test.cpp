// The built stub with the demo e-book packed into it, on a private X server, used as a reader
// would: keys pressed in its pages, the save dialog and boxes answered, with xdotool.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"
#include "platform/win/registry.h"
#include "platform/win/temppath.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;
using testsupport::TestDir;
using testsupport::WaitUntil;
using testsupport::WriteFile;

const std::string kTitle = "A Small Book of Tea";  // scripts/pack-ebook.sh gives the demo this title
const std::string kEbook = SOURCE_DIR "/examples/ebook/";
const std::string kEnd(1, '\0');

// The place of the first element that wanted() picks among those that Tab goes through, in
// the order of the page (1 for the first); 0 if none. Hidden sections do not count.
int TabsTo(const std::string& page, const std::function<bool(const std::string&)>& wanted) {
  const std::string shown = std::regex_replace(page, std::regex("<!--[\\s\\S]*?-->"), "");
  static const std::regex focusable(R"(<(a\s[^>]*\bhref\s*=|select\b|textarea\b|button\b|input\b(?![^>]*type=.?hidden))[^>]*>)",
                                    std::regex::icase);
  int n = 0;
  for (std::sregex_iterator t(shown.begin(), shown.end(), focusable), end; t != end; ++t) {
    ++n;
    if (wanted(t->str())) return n;
  }
  return 0;
}

std::function<bool(const std::string&)> Has(const std::string& text) {
  return [text](const std::string& tag) { return tag.find(text) != std::string::npos; };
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

class SievomarProgram : public testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    testsupport::Run("command -v xdotool >/dev/null && command -v import >/dev/null", "", &status);
    if (status != 0 || !x_.ok()) GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
    const std::string dir = TestDir();
    book_ = dir + "/Tea Book";
    testsupport::Run("'" SOURCE_DIR "/scripts/pack-ebook.sh' '" BUILD_DIR "/tools/sievomar-pack' '" BUILD_DIR
                     "/stub/Sievomar' '" + book_ + "'",
                     "", &status);
    ASSERT_EQ(status, 0) << "packing the demo e-book";
    // Accepted before, so that no terms prompt comes.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\Gallowmere\\" + kTitle + "\\LU").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExA(key, "Terms", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    // The desktop's applications for spreadsheets and PDF files, in the test's own folders.
    for (const char* kind : {"xls", "pdf"}) {
      const std::string handler = dir + "/handlers/" + kind + " reader";
      WriteFile(handler, Recorder(dir + "/" + kind + ".log"));
      chmod(handler.c_str(), 0755);
      WriteFile(dir + "/data/applications/" + kind + ".desktop",
                "[Desktop Entry]\nType=Application\nName=" + std::string(kind) + "\nExec=\"" + handler + "\" %f\n");
    }
    WriteFile(dir + "/config/mimeapps.list",
              "[Default Applications]\napplication/vnd.ms-excel=xls.desktop\napplication/pdf=pdf.desktop\n");

    work_ = dir + "/work";
    fs::create_directories(work_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(x_.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    program_.setProcessEnvironment(env);
    program_.setWorkingDirectory(QString::fromStdString(work_));
    program_.setStandardErrorFile(QString::fromStdString(dir + "/stderr.txt"));
    program_.setChildProcessModifier([] {
      setpgid(0, 0);
      for (int s : {SIGTERM, SIGHUP, SIGINT}) signal(s, SIG_DFL);  // not ignored, whatever this process was given
    });
    program_.start(QString::fromStdString(book_), {});
    ASSERT_TRUE(program_.waitForStarted(10000));
    // The window that shows the start page; one shown earlier in start-up may be gone.
    start_ = Heading();
    ASSERT_FALSE(start_.isNull()) << "no page shown";
    main_ = WaitForWindow("^" + kTitle + "$");
    ASSERT_FALSE(main_.empty()) << "no main window";
  }
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      kill(-pid_t(program_.processId()), SIGKILL);
      program_.waitForFinished(10000);
    }
    if (HasFailure())
      std::cerr << "--- the program's standard error:\n" << ReadFile(TestDir() + "/stderr.txt")
                << "--- the X server's:\n" << ReadFile(TestDir() + "/xvfb.log") << "\n";
  }

  // xdotool with a time limit, so that no wait of its own can hold the test.
  std::string X(const std::string& args) {
    return testsupport::Run("timeout 20 xdotool " + args + " 2>/dev/null", x_.display());
  }
  // The first visible window of the program whose name matches, other than its main window.
  std::string WaitForWindow(const std::string& name) {
    std::string found;
    const std::string pid = std::to_string(program_.processId());
    WaitUntil([&] {
      const std::string ids = X("search --all --onlyvisible --pid " + pid + " --name '" + name + "'");
      for (size_t at = 0, end; at < ids.size(); at = end + 1) {
        end = std::min(ids.find('\n', at), ids.size());
        const std::string id = ids.substr(at, end - at);
        if (!id.empty() && id != main_) found = id;
      }
      return !found.empty() || program_.state() == QProcess::NotRunning;
    }, 30000);
    return found;
  }
  // Gives the window the focus, as a click on it would, and waits until it has it.
  bool Focused(const std::string& id) {
    X("windowfocus --sync " + id);
    return WaitUntil([&] {
      std::string focus = X("getwindowfocus");
      while (!focus.empty() && focus.back() == '\n') focus.pop_back();
      return focus == id;
    }, 30000);
  }
  bool Gone(const std::string& id) {
    return WaitUntil([&] { return X("search --onlyvisible --name ''").find(id) == std::string::npos; }, 30000);
  }
  void Type(const std::string& text) {
    WriteFile(TestDir() + "/typed", text);
    testsupport::Run("LC_ALL=C.UTF-8 timeout 20 xdotool type --delay 15 --file '" + TestDir() + "/typed' 2>/dev/null",
                     x_.display());
  }

  static bool Plain(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != image.pixel(0, 0)) return false;
    return true;
  }
  // The top of the page, where its heading stands, once it has stopped changing: it tells
  // one page from another.
  QImage Heading() {
    auto shot = [&] {
      const std::string file = TestDir() + "/screen.png";
      fs::remove(file);
      testsupport::Run("timeout 20 import -window root '" + file + "'", x_.display());
      const QImage screen(QString::fromStdString(file));
      return screen.isNull() ? QImage() : screen.copy(0, 30, screen.width(), 80);
    };
    QImage last, now;
    WaitUntil([&] {
      last = now;
      now = shot();
      return !now.isNull() && now == last && !Plain(now);
    }, 30000);
    return now;
  }

  // Goes to the element that wanted() picks on the page shown from page, with the Tab key
  // from the top of the page, and presses keys there.
  void Press(const std::string& page, const std::function<bool(const std::string&)>& wanted,
             const std::string& keys = "Return") {
    const int tabs = TabsTo(ReadFile(Folder() + page), wanted);
    ASSERT_GT(tabs, 0) << "nothing to go to on " << page;
    // A click on the page's margin starts the Tab key's walk at the top.
    ASSERT_TRUE(Focused(main_));
    X("mousemove --window " + main_ + " 1220 60 click 1");
    std::string walk;
    for (int i = 0; i < tabs; ++i) walk += " Tab";
    X("key --delay 30" + walk + " " + keys);
  }

  // The extraction folder of the running program.
  std::string Folder() {
    char temp[MAX_PATH + 1];
    if (GetTempPathA(sizeof temp, temp) == 0) return "";
    for (const auto& e : fs::directory_iterator(temp))
      if (e.path().filename().string().rfind("tamblinot__", 0) == 0) return e.path().string() + "/";
    return "";
  }

  // Answers the save dialog with path.
  void SaveAs(const std::string& path) {
    const std::string dialog = WaitForWindow("^Select where to save the new form$");
    ASSERT_FALSE(dialog.empty()) << "no save dialog";
    ASSERT_TRUE(Focused(dialog));
    Type(path);  // over the proposed name, which the name box holds selected
    X("key Return");
    ASSERT_TRUE(Gone(dialog));
  }

  testsupport::Xvfb x_;
  QProcess program_;
  std::string book_, work_, main_;
  QImage start_;  // the start page's heading
};

// The demo's form page saves a form and opens it, then saves the other without opening; its
// extras page starts the book's program and opens its PDF file. The page stays each time.
TEST_F(SievomarProgram, TheDemoPagesSaveFormsStartTheProgramAndOpenThePdfFile) {
  const std::string dir = TestDir();
  ASSERT_NE(Folder(), "");
  ASSERT_NO_FATAL_FAILURE(Press("index.htm", Has("forms.htm")));
  const QImage forms = Heading();
  ASSERT_NE(forms, start_) << "the form page is not shown";

  // The list's first form, opened after saving.
  ASSERT_NO_FATAL_FAILURE(Press("forms.htm", Has("type=\"submit\"")));
  fs::create_directories(dir + "/saved");
  ASSERT_NO_FATAL_FAILURE(SaveAs(dir + "/saved/tasting copy"));
  ASSERT_TRUE(WaitUntil([&] { return Runs(dir + "/xls.log").size() == 1; }, 30000)) << "the copy was not opened";
  const std::string copy = dir + "/saved/tasting copy.xls";
  EXPECT_EQ(Runs(dir + "/xls.log")[0], dir + "/handlers/xls reader" + kEnd + copy + kEnd + work_ + kEnd);
  EXPECT_EQ(ReadFile(copy), ReadFile(kEbook + "tasting-log.xls"));
  EXPECT_EQ(Heading(), forms);

  // The second form, the box unticked: saved, and a box says so.
  ASSERT_NO_FATAL_FAILURE(Press("forms.htm", Has("name=\"f\""), "Down Tab space Tab Return"));
  ASSERT_NO_FATAL_FAILURE(SaveAs(dir + "/saved/budget.xls"));
  const std::string box = WaitForWindow("^" + kTitle + "$");
  ASSERT_FALSE(box.empty()) << "no box";
  ASSERT_TRUE(Focused(box));
  X("key Return");
  ASSERT_TRUE(Gone(box));
  EXPECT_EQ(ReadFile(dir + "/saved/budget.xls"), ReadFile(kEbook + "tea-budget.xls"));
  EXPECT_EQ(Runs(dir + "/xls.log").size(), 1u);
  EXPECT_EQ(Heading(), forms);

  ASSERT_NO_FATAL_FAILURE(Press("forms.htm", Has("extras.htm")));
  const QImage extras = Heading();
  ASSERT_NE(extras, forms) << "the extras page is not shown";

  // The book's program runs and leaves its mark in the TEMP folder it was given.
  ASSERT_NO_FATAL_FAILURE(Press("extras.htm", Has("greeting.exe")));
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(dir + "/tmp/sievomar-demo-ran.txt"); }, 30000)) << "no mark";
  EXPECT_EQ(Heading(), extras);

  ASSERT_NO_FATAL_FAILURE(Press("extras.htm", Has("brew-card.pdf")));
  ASSERT_TRUE(WaitUntil([&] { return Runs(dir + "/pdf.log").size() == 1; }, 30000)) << "the PDF file was not opened";
  EXPECT_EQ(Runs(dir + "/pdf.log")[0],
            dir + "/handlers/pdf reader" + kEnd + Folder() + "brew-card.pdf" + kEnd + work_ + kEnd);
  EXPECT_EQ(Heading(), extras);
  EXPECT_EQ(program_.state(), QProcess::Running);
}

}  // namespace
