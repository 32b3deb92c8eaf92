#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/browser/WebBrowser.h"
#include "platform/browser/engine.h"
#include "platform/testsupport/testsupport.h"
#include "platform/win/temppath.h"
#include "stub/DataBlocks.h"
#include "stub/PackageInPlace.h"
#include "stub/SievomarApp.h"
#include "stub/SievomarView.h"
#include "stub/resource.h"
#include "tools/sievomarpack.h"

namespace {

using testsupport::ReadFile;
using testsupport::TestDir;
using testsupport::WaitUntil;
using testsupport::WriteFile;

const std::string kForm = "http://forms.example.com/";
const std::string kEnd(1, '\0');

// The view as the stub makes it, with its decisions noted.
class NotingView : public CSievomarView {
 public:
  struct Decision {
    std::string url;
    BOOL cancel;
  };
  std::vector<Decision> decisions;
  std::vector<std::string> completed;
  void OnBeforeNavigate2(LPCTSTR url, DWORD flags, LPCTSTR frame, CByteArray& posted, LPCTSTR headers,
                         BOOL* cancel) override {
    CSievomarView::OnBeforeNavigate2(url, flags, frame, posted, headers, cancel);
    decisions.push_back({url, *cancel});
  }
  void OnDocumentComplete(LPCTSTR url) override { completed.push_back(url); }
  DECLARE_DYNCREATE(NotingView)
};
IMPLEMENT_DYNCREATE(NotingView, CSievomarView)

NotingView* View() { return dynamic_cast<NotingView*>(g_pView); }

struct Box {
  std::string text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

struct DialogSeen {
  std::string title, proposed;
  QStringList filters;
  QWidget* ownerWindow = nullptr;
};

// Answers the windows that come, as the user would: the save dialog with `typed` typed into
// its name box (empty: Cancel), an overwrite question with `overwrite`, every other box
// with OK. Each answer is given from outside the watch, which cannot see the boxes it opens.
class User {
 public:
  User() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(10);
  }
  std::string typed;
  std::string folder;  // where the user goes in the dialog first, if anywhere
  const char* overwrite = "Yes";
  std::vector<DialogSeen> dialogs;
  std::vector<Box> boxes;
  std::vector<std::string> questions;

 private:
  void Look() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    if (auto* fd = qobject_cast<QFileDialog*>(w)) Answer(fd);
    if (auto* box = qobject_cast<QMessageBox*>(w)) Answer(box);
  }
  void Answer(QFileDialog* fd) {
    // Once answered, the dialog comes back only after No to the overwrite question: the user
    // then gives up.
    if (fd->property("questions").isValid()) {
      if (int(questions.size()) > fd->property("questions").toInt()) QTimer::singleShot(0, fd, &QDialog::reject);
      fd->setProperty("questions", int(questions.size()));
      return;
    }
    fd->setProperty("questions", int(questions.size()));
    QWidget* owner = fd->parentWidget();
    dialogs.push_back({fd->windowTitle().toStdString(), NameBox(fd)->text().toStdString(), fd->nameFilters(),
                       owner ? owner->window() : nullptr});
    QTimer::singleShot(0, fd, [fd, name = typed, folder = folder] {
      if (name.empty()) return fd->reject();
      if (!folder.empty()) fd->setDirectory(QString::fromStdString(folder));
      NameBox(fd)->setText(QString::fromStdString(name));
      testsupport::ClickButton(fd, "Save");
    });
  }
  void Answer(QMessageBox* box) {
    if (box->property("answered").toBool()) return;
    box->setProperty("answered", true);
    const std::string text = box->text().toStdString();
    const bool question = text.find("already exists") != std::string::npos;
    if (question) questions.push_back(text);
    else boxes.push_back({text, box->windowTitle().toStdString(), box->icon()});
    QTimer::singleShot(0, box, [box, answer = question ? overwrite : "OK"] { testsupport::ClickButton(box, answer); });
  }
  static QLineEdit* NameBox(QFileDialog* fd) { return fd->findChild<QLineEdit*>("fileNameEdit"); }
  QTimer timer_;
};

// A program that appends its arguments, argument zero first, and its folder to log, one line
// a run, each value ended by a zero byte.
std::string Recorder(const std::string& log) {
  return "#!/bin/sh\nPATH=/usr/bin:/bin\n{ printf '%s\\0' \"$0\" \"$@\" \"$(pwd)\"; echo; } >> '" + log + "'\n";
}

// The runs a recorder has logged, once it has logged count of them.
std::vector<std::string> Runs(const std::string& log, size_t count) {
  auto runs = [&] {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  WaitUntil([&] { return runs().size() >= count; }, 10000);
  return runs();
}

std::string Args(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) out += v + kEnd;
  return out;
}

const std::string kSpreadsheet = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\r\n\x1A budget", 23);

// A packaged e-book extracted by this process's stub and shown in its window: a start page
// that asks for the navigations, forms, pages, programs and a PDF file.
class PackagedView : public testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = std::filesystem::current_path();
    dir_ = TestDir();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    if (theApp.m_pMainWnd) theApp.m_pMainWnd->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    std::filesystem::current_path(oldCwd_);
  }

  // Handlers of the test's own for spreadsheets and PDF files, or none.
  void RegisterHandlers() {
    const std::string apps = dir_ + "/data/applications/";
    for (const char* kind : {"xls", "pdf"}) {
      const std::string handler = dir_ + "/handlers/" + kind + " handler";
      WriteFile(handler, Recorder(dir_ + "/" + kind + ".log"));
      chmod(handler.c_str(), 0755);
      WriteFile(apps + kind + "rec.desktop", "[Desktop Entry]\nType=Application\nName=" + std::string(kind) +
                                                 "\nExec=\"" + handler + "\" %f\n");
    }
    WriteFile(dir_ + "/config/mimeapps.list",
              "[Default Applications]\napplication/vnd.ms-excel=xlsrec.desktop\napplication/pdf=pdfrec.desktop\n");
  }

  // Packs, extracts and shows the e-book, as start-up does.
  void Start(const std::string& startPage) {
    folder_ = PackageInPlace::MakeExtractionFolder();
    ASSERT_FALSE(folder_.empty());
    const std::vector<sievomarpack::File> files = {
        {"index.htm", startPage},
        {"budget.xls", kSpreadsheet},
        {"Tasting-Log.XLS", "tasting log"},
        {"Budget Form.XLS", "with a blank"},
        {"page.htm", "<p>From ZOV_REPLACE_BRNAME</p>"},
        {"run.exe", Recorder(dir_ + "/ran.log")},
        {"My Prog.exe", Recorder(dir_ + "/ran.log")},
        {"doc.pdf", "%PDF-1.4\n%%EOF\n"},
    };
    sievomarpack::Options options;
    options.title = "Navigation Book";
    options.branding.brName = "Kettle Lane";
    options.branding.brLink = "https://kettle.example.org/";
    const std::string stub = inPlace_.StubProgram(dir_ + "/stub-program");
    const std::string program = dir_ + "/Book";
    sievomarpack::WritePackage(stub, files, options, program);
    PackageInPlace::Adopt(program);
    LoadBranding();
    LoadTitleBlock();
    ASSERT_TRUE(theApp.ExtractPackage());
    // Programs in the package are written as plain files; the start gives them their bit.
    struct stat st {};
    ASSERT_EQ(stat((folder_ + "run.exe").c_str(), &st), 0);
    ASSERT_FALSE(st.st_mode & S_IXUSR);

    static bool added = false;  // the application keeps its one template for the process
    if (!added)
      theApp.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CSievomarDoc),
                                                   RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(NotingView)));
    added = true;
    CCommandLineInfo info;
    ASSERT_TRUE(theApp.ProcessShellCommand(info));
    ASSERT_TRUE(View());
    window_ = theApp.m_pMainWnd->GetSafeHwnd();
    theApp.m_pMainWnd->ShowWindow(SW_SHOW);
    ASSERT_TRUE(WaitUntil([this] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }));
    QObject::connect(Page(), &QWebEnginePage::loadingChanged, View()->GetBrowser(),
                     [this](const QWebEngineLoadingInfo& info) {
                       const std::string url = browser::ReportedUrl(info.url()).toStdString();
                       if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) stopped_.push_back(url);
                       if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) ended_.push_back(url);
                     });
    ASSERT_TRUE(ShowStartPage());
    start_ = static_cast<LPCTSTR>(View()->GetLocationURL());
  }

  QWebEnginePage* Page() { return View()->GetBrowser()->View()->page(); }
  std::string Script(const std::string& script) { return testsupport::PageScript(Page(), script); }

  bool ShowStartPage() {
    View()->completed.clear();
    View()->Navigate2(theApp.m_strStartPage);
    return StartPageCompleted();
  }
  // Since completed was cleared. The page loaded before may still report its completion, so
  // the start page is awaited in the page itself too.
  bool StartPageCompleted() {
    return WaitUntil([] {
             const auto& done = View()->completed;
             return std::find_if(done.begin(), done.end(), [](const std::string& u) {
                      return u.ends_with("/index.htm");
                    }) != done.end();
           }) &&
           WaitUntil([this] { return Script("document.title") == "start"; });
  }

  // Runs script in the page and waits until the view has decided on the navigation it asks
  // for; answers that decision.
  NotingView::Decision Ask(const std::string& script) {
    const size_t before = View()->decisions.size();
    Page()->runJavaScript(QString::fromStdString(script));
    if (!WaitUntil([&] { return View()->decisions.size() > before; })) return {"(no navigation)", FALSE};
    return View()->decisions[before];
  }

  // Waits until the engine has ended the load of url (up to its fragment), whichever way.
  bool Ended(std::string url) {
    url = url.substr(0, url.find('#'));
    return WaitUntil([&] {
      return std::find_if(ended_.begin(), ended_.end(), [&](const std::string& u) {
               return u.substr(0, u.find('#')) == url;
             }) != ended_.end();
    });
  }

  // The start page is still on show once the engine has let the turned-away load go.
  bool StillShown(const std::string& url) {
    return WaitUntil([&] { return std::find(stopped_.begin(), stopped_.end(), url) != stopped_.end(); }) &&
           std::string(View()->GetLocationURL()) == start_ && Script("document.title") == "start";
  }

  PackageInPlace inPlace_;  // put back after each test, once the window is gone
  std::filesystem::path oldCwd_;
  std::string dir_, folder_, start_;
  QWidget* window_ = nullptr;
  std::vector<std::string> stopped_;  // the loads the engine let go
  std::vector<std::string> ended_;    // the loads that ended, whichever way
};

const std::string kStartPage = "<html><head><title>start</title></head><body><p>start</p></body></html>";

// How a row's address reaches the view.
enum class Via {
  Script,  // the page assigns it to its location
  Direct,  // the view is handed it as it stands: the engine would escape a backslash in a query
           // and lower-case a host
};

struct Row {
  const char* what;
  std::string address;  // relative to the start page, or absolute
  Via via;
  bool cancelled;
  const char* box;       // the one box shown, or null
  const char* proposed;  // the save dialog's proposed name, or null: no dialog
  const char* copyOf;    // the package file the saved copy holds, or null
  bool opened;           // the copy, or the PDF file, reaches its handler
  bool started;          // run.exe starts
};

// Every address goes through the view's interception: form requests save copies, program
// links start package programs, PDF links open in their reader, the rest is navigated to;
// what is intercepted leaves the start page on show.
TEST_F(PackagedView, EachAddressHasItsOutcome) {
  if (testsupport::RerunIfGLibHoldsOtherFolders()) return;
  RegisterHandlers();
  WriteFile(dir_ + "/elsewhere/other.exe", Recorder(dir_ + "/ran.log"));
  chmod((dir_ + "/elsewhere/other.exe").c_str(), 0755);
  ASSERT_NO_FATAL_FAILURE(Start(kStartPage));
  const char* saved = "New form generated and saved";
  const char* none = "No form selected";
  const char* pdfFailed = "Failed to activate PDF file reader";
  const Row rows[] = {
      {"a form to save and open", kForm + "?f=budget.xls&l=1", Via::Script, true, nullptr, "budget.xls", "budget.xls",
       true, false},
      {"a form to save", kForm + "?f=budget.xls", Via::Script, true, saved, "budget.xls", "budget.xls", false, false},
      {"l other than 1", kForm + "?f=budget.xls&l=on", Via::Script, true, saved, "budget.xls", "budget.xls", false,
       false},
      {"several f: the first", kForm + "?f=budget.xls&f=page.htm&l=1", Via::Script, true, nullptr, "budget.xls",
       "budget.xls", true, false},
      {"f in other letter case", kForm + "?l=1&f=TASTING-LOG.xls", Via::Script, true, nullptr, "tasting-log.xls",
       "Tasting-Log.XLS", true, false},
      {"f naming a page", kForm + "?f=page.htm", Via::Script, true, saved, "page.htm", "page.htm", false, false},
      {"f empty", kForm + "?f=&l=1", Via::Script, true, none, nullptr, nullptr, false, false},
      {"no query", kForm, Via::Script, true, none, nullptr, nullptr, false, false},
      {"f absent", kForm + "?l=1", Via::Script, true, none, nullptr, nullptr, false, false},
      {"f naming no package file", kForm + "?f=unknown.xls", Via::Script, true, none, nullptr, nullptr, false, false},
      {"f with a folder and a backslash", kForm + "?f=forms\\budget.xls", Via::Direct, true, none, nullptr, nullptr,
       false, false},
      {"f with a folder", kForm + "?f=../budget.xls", Via::Script, true, none, nullptr, nullptr, false, false},
      {"f encoded with +", kForm + "?f=Budget+Form.XLS", Via::Script, true, none, nullptr, nullptr, false, false},
      {"f encoded with %20", kForm + "?f=Budget%20Form.XLS", Via::Script, true, none, nullptr, nullptr, false, false},
      {"the form address in other letter case", "HTTP://FORMS.Example.COM/?f=budget.xls", Via::Direct, false,
       nullptr, nullptr, nullptr, false, false},
      {"a path after the form address", kForm + "more/?f=budget.xls", Via::Script, false, nullptr, nullptr, nullptr,
       false, false},
      {"a PDF file below the form address", kForm + "doc.pdf", Via::Script, true, pdfFailed, nullptr, nullptr, false,
       false},
      {"a package program", "run.exe", Via::Script, true, nullptr, nullptr, nullptr, false, true},
      {"a package program in other letter case", "RUN.EXE", Via::Script, true, nullptr, nullptr, nullptr, false,
       true},
      {"a web address whose last element names a package program", "https://downloads.example.com/files/Run.Exe",
       Via::Script, true, nullptr, nullptr, nullptr, false, true},
      {"a program elsewhere on the disk", "file://" + dir_ + "/elsewhere/other.exe", Via::Script, true, nullptr,
       nullptr, nullptr, false, false},
      {"a program on a web site", "https://downloads.example.com/other.exe", Via::Script, true, nullptr, nullptr,
       nullptr, false, false},
      {"a program name with a percent escape", "My%20Prog.exe", Via::Script, true, nullptr, nullptr, nullptr, false,
       false},
      {"a program name with a blank, which the engine escapes", "My Prog.exe", Via::Script, true, nullptr, nullptr,
       nullptr, false, false},
      {"a program with a query", "setup.exe?x=1", Via::Script, false, nullptr, nullptr, nullptr, false, false},
      {"a PDF file with a fragment", "doc.pdf#page=2", Via::Script, false, nullptr, nullptr, nullptr, false, false},
      {"a PDF file", "doc.pdf", Via::Script, true, nullptr, nullptr, nullptr, true, false},
      {"a PDF file that is not there", "missing.pdf", Via::Script, true, pdfFailed, nullptr, nullptr, false, false},
      {"a web site's root", "http://www.example.com/", Via::Script, false, nullptr, nullptr, nullptr, false, false},
  };
  const std::string program = folder_ + "run.exe";
  std::vector<std::string> opened, started;  // what the handlers and the program should have logged
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    User user;
    const std::string target = dir_ + "/saved/" + std::to_string(++n) + ".xls";
    user.typed = target;
    std::filesystem::create_directories(dir_ + "/saved");
    NotingView::Decision d;
    if (r.via == Via::Direct) {
      CByteArray posted;
      BOOL cancel = FALSE;
      View()->OnBeforeNavigate2(r.address.c_str(), 0, "", posted, "", &cancel);
      d = View()->decisions.back();
    } else {
      d = Ask("location.href = '" + r.address + "'");
    }
    EXPECT_EQ(bool(d.cancel), r.cancelled) << d.url;
    if (r.via == Via::Script && r.address.find("://") != std::string::npos) {
      EXPECT_EQ(d.url, r.address);  // the view saw the address as the page wrote it
    }
    ASSERT_EQ(user.boxes.size(), r.box ? 1u : 0u) << (user.boxes.empty() ? "" : user.boxes[0].text);
    if (r.box) {
      EXPECT_EQ(user.boxes[0].text, r.box);
      EXPECT_EQ(user.boxes[0].caption, theApp.m_pszAppName);
      EXPECT_EQ(user.boxes[0].icon, r.box == saved ? QMessageBox::Information : QMessageBox::Critical);
    }
    ASSERT_EQ(user.dialogs.size(), r.proposed ? 1u : 0u);
    if (r.proposed) {
      EXPECT_EQ(user.dialogs[0].proposed, r.proposed);
    }
    if (r.copyOf) {
      EXPECT_EQ(ReadFile(target), ReadFile(folder_ + r.copyOf));
    } else {
      EXPECT_FALSE(std::filesystem::exists(target));
    }
    if (r.opened) opened.push_back(Args({dir_ + "/handlers/" + (r.copyOf ? "xls" : "pdf") + " handler",
                                         r.copyOf ? target : folder_ + "doc.pdf", dir_}));
    if (r.started) started.push_back(Args({program, dir_}));
    // Wait for each run that should come, so that a run that should not would show.
    EXPECT_TRUE(WaitUntil([&] { return Runs(dir_ + "/xls.log", 0).size() + Runs(dir_ + "/pdf.log", 0).size() >=
                                       opened.size(); }, 10000));
    EXPECT_EQ(Runs(dir_ + "/ran.log", started.size()).size(), started.size());
    if (r.cancelled && r.via == Via::Script) {
      EXPECT_TRUE(StillShown(d.url));
    } else if (!r.cancelled) {
      if (r.via == Via::Script) {
        EXPECT_TRUE(Ended(d.url));
      }
      ASSERT_TRUE(ShowStartPage()) << View()->GetLocationURL() << " " << Script("document.title");
    }
  }
  std::vector<std::string> handled = Runs(dir_ + "/xls.log", 0), pdf = Runs(dir_ + "/pdf.log", 0);
  handled.insert(handled.end(), pdf.begin(), pdf.end());
  std::sort(handled.begin(), handled.end());
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(handled, opened);
  EXPECT_EQ(Runs(dir_ + "/ran.log", started.size()), started);
  // Started with the owner's execute permission, as the table names it.
  struct stat st {};
  stat(program.c_str(), &st);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  // The page that asked for the copy of a page: its text as extracted, rebranded.
  EXPECT_EQ(ReadFile(folder_ + "page.htm"), "<p>From Kettle Lane</p>");
}

// The save dialog asks where the copy goes; the copy is the extracted file byte for byte, and
// every failure on the way is the one box that says so.
TEST_F(PackagedView, SaveFormCopyAsksWhereAndCopiesTheFileWhole) {
  if (testsupport::RerunIfGLibHoldsOtherFolders()) return;
  RegisterHandlers();
  ASSERT_NO_FATAL_FAILURE(Start(kStartPage));
  const std::string out = dir_ + "/out/";
  // The name box takes quotes for a list of names, as the desktop's dialogs do: the user goes
  // to the folder and types a name without them.
  const std::string oddFolder = out + "my \"forms\" $(id)/";
  const std::string odd = oddFolder + "copy 'x';&|$HOME.xls";
  std::filesystem::create_directories(oddFolder);
  WriteFile(out + "old.xls", std::string(5000, '.'));
  WriteFile(out + "kept.xls", "kept");
  struct Case {
    const char* what;
    std::string src;     // below the extraction folder
    std::string folder;  // gone to in the dialog, or empty
    std::string typed;   // into the name box; empty: Cancel
    const char* overwrite;
    BOOL launch;
    std::string path;    // the copy, or empty: none
    std::string box;     // the one box shown, or empty
    bool question;       // the overwrite question came
  };
  const std::string saved = "New form generated and saved";
  const Case cases[] = {
      {"Cancel", "budget.xls", "", "", "Yes", TRUE, "", "", false},
      {"a typed name gets .xls", "budget.xls", "", out + "mine", "Yes", FALSE, out + "mine.xls", saved, false},
      {"replacing a file after Yes", "budget.xls", "", out + "old.xls", "Yes", FALSE, out + "old.xls", saved, true},
      {"keeping a file after No", "budget.xls", "", out + "kept.xls", "No", FALSE, "", "", true},
      {"opening the copy", "Tasting-Log.XLS", oddFolder, "copy 'x';&|$HOME", "Yes", TRUE, odd, "", false},
      {"a copy that cannot be written", "budget.xls", "", out + "no folder/x.xls", "Yes", FALSE, "",
       "Failed to write file " + out + "no folder/x.xls", false},
      {"a form that cannot be read", "gone.xls", "", out + "gone.xls", "Yes", FALSE, "",
       "Unable to read file: " + folder_ + "gone.xls", false},
  };
  size_t opened = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto before = testsupport::FolderContents(out);
    User user;
    user.typed = c.typed;
    user.folder = c.folder;
    user.overwrite = c.overwrite;
    View()->SaveFormCopy((folder_ + c.src).c_str(), c.launch);
    ASSERT_EQ(user.dialogs.size(), 1u);
    const DialogSeen& d = user.dialogs[0];
    EXPECT_EQ(d.title, "Select where to save the new form");
    EXPECT_EQ(d.filters, QStringList{"Spreadsheet Files (*.xls)"});
    std::string lower = c.src;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(d.proposed, lower);
    EXPECT_EQ(d.ownerWindow, window_);
    EXPECT_EQ(user.questions.size(), c.question ? 1u : 0u);
    ASSERT_EQ(user.boxes.size(), c.box.empty() ? 0u : 1u) << (user.boxes.empty() ? "" : user.boxes[0].text);
    if (!c.box.empty()) {
      EXPECT_EQ(user.boxes[0].text, c.box);
      EXPECT_EQ(user.boxes[0].icon, c.box == saved ? QMessageBox::Information : QMessageBox::Critical);
    }
    auto after = testsupport::FolderContents(out);
    if (!c.path.empty()) {
      EXPECT_EQ(after[c.path.substr(out.size())], ReadFile(folder_ + c.src));
      after.erase(c.path.substr(out.size()));
      before.erase(c.path.substr(out.size()));
    }
    EXPECT_EQ(after, before) << "nothing else is written";
    if (c.launch && !c.path.empty()) {
      // The path reaches the handler whole, as one argument.
      const auto runs = Runs(dir_ + "/xls.log", ++opened);
      ASSERT_EQ(runs.size(), opened);
      EXPECT_EQ(runs.back(), Args({dir_ + "/handlers/xls handler", c.path, dir_}));
    }
  }
  EXPECT_EQ(Runs(dir_ + "/xls.log", opened).size(), opened);
}

// With no handler for spreadsheets or PDF files, the copy is still saved, and the box says
// which program could not be started.
TEST_F(PackagedView, WithoutHandlersTheBoxesSayWhatFailed) {
  if (testsupport::RerunIfGLibHoldsOtherFolders()) return;
  ASSERT_NO_FATAL_FAILURE(Start(kStartPage));
  const struct {
    std::string address, box;
    bool saved;
  } cases[] = {
      {kForm + "?f=budget.xls&l=1", "Failed to launch your Spreadsheet program", true},
      {"doc.pdf", "Failed to activate PDF file reader", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    User user;
    user.typed = dir_ + "/copy.xls";
    const NotingView::Decision d = Ask("location.href = '" + c.address + "'");
    EXPECT_TRUE(d.cancel);
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text, c.box);
    EXPECT_EQ(user.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(user.boxes[0].caption, theApp.m_pszAppName);
    EXPECT_EQ(ReadFile(dir_ + "/copy.xls"), c.saved ? kSpreadsheet : "");
    EXPECT_TRUE(StillShown(d.url));
    std::filesystem::remove(dir_ + "/copy.xls");
  }
}

// Links, submitted forms, scripts, frames, the Home command and the start page all pass
// through the view.
TEST_F(PackagedView, EveryKindOfNavigationIsIntercepted) {
  if (testsupport::RerunIfGLibHoldsOtherFolders()) return;
  RegisterHandlers();
  const std::string start =
      "<html><head><title>start</title></head><body>"
      "<a id=program href='run.exe'>run</a>"
      "<form id=form method=get action='" + kForm + "'><select name=f>"
      "<option value='Budget Form.XLS'>with a blank</option><option value='budget.xls' selected>budget</option>"
      "</select><input type=checkbox name=l value=1 checked><input id=send type=submit></form>"
      "</body></html>";
  ASSERT_NO_FATAL_FAILURE(Start(start));
  ASSERT_FALSE(View()->decisions.empty());
  EXPECT_TRUE(View()->decisions.back().url.ends_with("/index.htm"));
  EXPECT_FALSE(View()->decisions.back().cancel) << "the start page is navigated to";

  User user;
  user.typed = dir_ + "/copy";
  NotingView::Decision d = Ask("document.getElementById('program').click()");
  EXPECT_TRUE(d.cancel) << d.url;
  EXPECT_TRUE(StillShown(d.url));
  EXPECT_EQ(Runs(dir_ + "/ran.log", 1).size(), 1u);

  d = Ask("document.getElementById('send').click()");
  EXPECT_EQ(d.url, kForm + "?f=budget.xls&l=1");
  EXPECT_TRUE(d.cancel);
  EXPECT_TRUE(StillShown(d.url));
  EXPECT_EQ(ReadFile(dir_ + "/copy.xls"), kSpreadsheet);
  EXPECT_EQ(Runs(dir_ + "/xls.log", 1).size(), 1u);

  // The browser sends a blank as "+", which no name matches.
  d = Ask("document.forms[0].f.selectedIndex = 0; document.forms[0].l.checked = false;"
          "document.getElementById('send').click()");
  EXPECT_EQ(d.url, kForm + "?f=Budget+Form.XLS");
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, "No form selected");
  EXPECT_EQ(user.dialogs.size(), 1u);
  EXPECT_TRUE(StillShown(d.url));

  // A frame's navigation: the PDF file opens in its reader, the frame stays empty.
  d = Ask("var f = document.createElement('iframe'); f.src = 'doc.pdf'; document.body.appendChild(f)");
  EXPECT_TRUE(d.url.ends_with("/doc.pdf")) << d.url;
  EXPECT_TRUE(d.cancel);
  EXPECT_EQ(Runs(dir_ + "/pdf.log", 1).size(), 1u);

  // Home goes back to the start page as an ordinary navigation.
  ASSERT_TRUE(Ended(Ask("location.href = 'page.htm'").url));
  const size_t before = View()->decisions.size();
  View()->completed.clear();
  qobject_cast<QMainWindow*>(window_)->menuBar()->actions()[0]->trigger();  // &Home
  ASSERT_TRUE(WaitUntil([&] { return View()->decisions.size() > before; }));
  EXPECT_TRUE(View()->decisions[before].url.ends_with("/index.htm"));
  EXPECT_FALSE(View()->decisions[before].cancel);
  EXPECT_TRUE(StartPageCompleted());
}

}  // namespace
