// The built viewer with a test publication appended, on a private X server, used as a reader
// would: toolbar buttons clicked, keys pressed, windows found and captions read with xdotool,
// the screen looked at in screenshots.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "platform/testsupport/e2e.h"
#include "platform/testsupport/testsupport.h"
#include "platform/win/temppath.h"
#include "viewer/e2e/publication.h"
#include "viewer/uMain_config.h"
#include "viewer/uWindows.h"

namespace fs = std::filesystem;

namespace {

using testsupport::TestDir;
using testsupport::WaitUntil;

const std::string kViewer = BUILD_DIR "/viewer/Lumivex";
const std::string kWitness = BUILD_DIR "/viewer/e2e/key_witness";

using testsupport::Geometry;
using testsupport::Lines;
using testsupport::Screen;

class LumivexProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kViewer)) GTEST_SKIP() << "the viewer is not built";
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    book_ = TestDir() + "/TestBook";
  }

  // Packs pub into a copy of the viewer and starts it; answers the start message where the
  // publication shows one (the window appears after it), then waits for the main window.
  void Start(const e2e::Publication& pub, const QStringList& args = {"DEBUGMODE"}) {
    pub.Pack(kViewer, book_);
    viewer_ = &Launch(book_, args);
    main_.clear();
    auto message = pub.settings.find("ONSTARTMESSAGESHOW");
    if (message != pub.settings.end() && message->second == "true") AnswerBox();
    main_ = WaitForWindow(std::string("^") + e2e::kCaption);
    ASSERT_FALSE(main_.empty()) << "no main window";
  }
  // Answers the message box of the viewer titled caption with Enter.
  void AnswerBox(const std::string& caption = e2e::kTitle) {
    std::string box = WaitForWindow("^" + caption + "$");
    ASSERT_FALSE(box.empty()) << "no message box " << caption;
    X("windowfocus --sync " + box);
    X("key Return");
    ASSERT_TRUE(Gone(box));
  }

  // The first visible window of the viewer whose name matches, other than its main window.
  std::string WaitForWindow(const std::string& name, int timeoutMs = 30000) {
    return ProgramTest::WaitForWindow(*viewer_, name, main_, timeoutMs);
  }
  // The visible windows of the viewer.
  std::vector<std::string> Windows() { return ProgramTest::Windows(*viewer_); }

  std::string Caption() { return WindowName(main_); }
  // The page states that DEBUGMODE added to the caption, one for every completed document.
  std::vector<std::string> States() {
    std::vector<std::string> out;
    const std::string mark = " - PaginaActual: ";
    std::string c = Caption();
    for (size_t at = c.find(mark); at != std::string::npos;) {
      size_t next = c.find(mark, at + 1);
      out.push_back(c.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3));
      at = next;
    }
    return out;
  }
  static std::string State(int number, const std::string& page, const std::string& temporal = "") {
    return "PaginaActual: " + std::to_string(number) + " - PaginaWeb: " + page + " - PaginaTemporal: " + temporal;
  }
  // Waits until the caption holds count states; answers the last one.
  std::string WaitForStates(size_t count) {
    std::vector<std::string> states;
    WaitUntil([&] { return (states = States()).size() >= count; }, 30000);
    EXPECT_EQ(states.size(), count) << Caption();
    return states.size() >= count ? states[count - 1] : "";
  }

  // The top left corner of the toolbar on the screen, found by its colour: it begins the
  // client area, below the skinned title bar.
  bool FindToolbar(int& left, int& top) {
    Geometry g = WindowGeometry(main_);
    bool found = false;
    WaitUntil([&] {
      Screen s = Shot();
      if (s.image.isNull()) return false;
      const int column = g.x + g.width - 20;  // right of the buttons
      for (int y = g.y; y < g.y + g.height / 2 && !found; ++y) {
        if (s.Rgb(column, y) != e2e::kToolbarRgb) continue;
        top = y;
        for (int x = g.x; x < column; ++x)
          if (s.Rgb(x, y + 2) == e2e::kToolbarRgb) {
            left = x;
            found = true;
            break;
          }
      }
      return found;
    }, 30000);
    return found;
  }
  void ClickButton(int number) {
    int left = 0, top = 0;
    ASSERT_TRUE(FindToolbar(left, top)) << "no toolbar on the screen";
    const int size = e2e::kButtonSize;
    X("mousemove " + std::to_string(left + 5 + size * (number - 1) + size / 2) + " " +
      std::to_string(top + 5 + size / 2) + " click 1");
  }
  // A point inside the page, below the toolbar and left of the page's heading.
  void PagePoint(int& x, int& y) {
    Geometry g = WindowGeometry(main_);
    x = g.x + 150;
    y = g.y + g.height - 250;
  }
  std::string LastPage() {
    return RegReadString(RegistryKeyFor(e2e::kPublicationId), "LastPage", HKEY_LOCAL_MACHINE);
  }

  QProcess* viewer_ = nullptr;
  std::string book_;
  std::string main_;
};

TEST_F(LumivexProgram, ShowsTheFirstPageAfterTheStartMessageAndPagesWithTheToolbar) {
  e2e::Publication pub;
  pub.settings["ONSTARTMESSAGESHOW"] = "true";
  pub.settings["ONSTARTMESSAGE"] = "Welcome|to the test book";
  ASSERT_NO_FATAL_FAILURE(Start(pub));
  EXPECT_EQ(WaitForStates(1), State(0, "index.htm"));
  int x, y;
  PagePoint(x, y);
  ASSERT_TRUE(WaitUntil([&] { return Shot().Rgb(x, y) == e2e::Pages()[0].rgb; }, 30000)) << "the first page is not shown";

  // Each move completes one document; the caption gains its state.
  struct Move {
    e2e::ToolbarButton button;
    int page;
  };
  const Move moves[] = {{e2e::kNext, 1}, {e2e::kNext, 2}, {e2e::kPrevious, 1}, {e2e::kHome, 0}};
  size_t states = 1;
  for (const Move& m : moves) {
    ClickButton(m.button);
    EXPECT_EQ(WaitForStates(++states), State(m.page, e2e::Pages()[m.page].key)) << "button " << m.button;
    EXPECT_TRUE(WaitUntil([&] { return Shot().Rgb(x, y) == e2e::Pages()[m.page].rgb; }, 30000))
        << "page " << m.page << " is not shown";
  }
  EXPECT_EQ(Caption().rfind(e2e::kCaption, 0), 0u);

  ClickButton(e2e::kClose);
  ASSERT_TRUE(Ends(*viewer_));
  EXPECT_EQ(viewer_->exitCode(), 0);
  EXPECT_EQ(LastPage(), "index.htm");
}

TEST_F(LumivexProgram, WithoutDebugModeTheCaptionStaysTheTitle) {
  e2e::Publication pub;
  ASSERT_NO_FATAL_FAILURE(Start(pub, {"debugmode"}));
  int x, y;
  PagePoint(x, y);
  ASSERT_TRUE(WaitUntil([&] { return Shot().Rgb(x, y) == e2e::Pages()[0].rgb; }, 30000));
  ClickButton(e2e::kNext);
  ASSERT_TRUE(WaitUntil([&] { return Shot().Rgb(x, y) == e2e::Pages()[1].rgb; }, 30000));
  EXPECT_EQ(Caption(), e2e::kCaption);
}

// Where the environment names no locale the code page is UTF-8 all the same, and the
// publication's non-ASCII letters reach the caption.
TEST_F(LumivexProgram, WithoutALocaleTheCaptionKeepsItsNonAsciiLetters) {
  e2e::Publication pub;
  pub.settings["VERSION"] = "1.0 f\xc3\xbcr alle";
  withoutLocale_ = true;
  ASSERT_NO_FATAL_FAILURE(Start(pub, {}));
  EXPECT_TRUE(WaitUntil([&] { return Caption() == e2e::kCaption + std::string(" f\xc3\xbcr alle"); }, 30000))
      << Caption();
}

TEST_F(LumivexProgram, RightClickOpensAMenuOnlyWithoutSecurityMouse) {
  // The same right click on the same page, with and without the setting.
  Screen opened, before, after;
  size_t windowsWithMenu = 0, windowsWithout = 0;
  int x = 0, y = 0;
  for (const char* secure : {"false", "true"}) {
    e2e::Publication pub;
    pub.settings["SECURITYMOUSE"] = secure;
    ASSERT_NO_FATAL_FAILURE(Start(pub));
    EXPECT_EQ(WaitForStates(1), State(0, "index.htm"));
    PagePoint(x, y);
    ASSERT_TRUE(WaitUntil([&] { return Shot().Rgb(x, y) == e2e::Pages()[0].rgb; }, 30000));
    X("mousemove " + std::to_string(x) + " " + std::to_string(y));
    Screen shown = Shot();
    const size_t windows = Windows().size();
    X("click 3");
    // The menu is awaited as long as it may take; its absence for a fixed while.
    const bool secureRun = std::string(secure) == "true";
    bool menu = WaitUntil([&] { return Windows().size() > windows; }, secureRun ? 3000 : 30000);
    if (!secureRun) {
      EXPECT_TRUE(menu) << "no context menu opened";
      windowsWithMenu = Windows().size();
      // A mapped menu is painted a moment later.
      WaitUntil([&] { return (opened = Shot()).Differences(shown, x, y, 150, 150) > 1000; }, 30000);
      before = shown;
    } else {
      EXPECT_FALSE(menu) << "a context menu opened";
      windowsWithout = Windows().size();
      after = Shot();
      EXPECT_EQ(after.Differences(shown, x, y, 150, 150), 0) << "the screen changed at the click";
      X("key Escape");
    }
    End(*viewer_);
  }
  // The menu shows as a change of the screen at the click, where the secure run shows none.
  EXPECT_GT(opened.Differences(before, x, y, 150, 150), 1000);
  EXPECT_GT(windowsWithMenu, windowsWithout);
}

TEST_F(LumivexProgram, EscInAnotherProgramClosesTheViewerAndTheNextStartOpensTheLastPage) {
  e2e::Publication pub;
  pub.settings["ONCLOSEESC"] = "true";
  pub.settings["ONSTARTLASTPAGE"] = "true";
  pub.settings["ONCLOSEMESSAGESHOW"] = "true";
  pub.settings["ONCLOSEMESSAGE"] = "Goodbye|See you";
  ASSERT_NO_FATAL_FAILURE(Start(pub));
  EXPECT_EQ(WaitForStates(1), State(0, "index.htm"));
  ClickButton(e2e::kNext);
  EXPECT_EQ(WaitForStates(2), State(1, "pages/one.htm"));

  QProcess& witness = Launch(kWitness, {});
  ASSERT_TRUE(witness.waitForReadyRead(30000));
  EXPECT_EQ(witness.readLine().trimmed().toStdString(), "ready");
  std::string other;
  ASSERT_TRUE(WaitUntil([&] { return !(other = X("search --onlyvisible --name '^Key witness$'")).empty(); }, 30000));
  other = Lines(other).at(0);
  X("windowfocus --sync " + other);
  X("key a");
  ASSERT_TRUE(witness.waitForReadyRead(30000)) << "the witness does not hear keys";
  EXPECT_EQ(witness.readLine().trimmed().toStdString(), "key A");

  X("key Escape");
  AnswerBox();  // the close message
  ASSERT_TRUE(Ends(*viewer_));
  EXPECT_EQ(viewer_->exitCode(), 0);
  X("windowfocus --sync " + other);
  X("key b");
  ASSERT_TRUE(witness.waitForReadyRead(30000));
  EXPECT_EQ(witness.readAll().trimmed().toStdString(), "key B") << "Esc reached the other program";
  EXPECT_EQ(LastPage(), "pages/one.htm");

  ASSERT_NO_FATAL_FAILURE(Start(pub));
  EXPECT_EQ(WaitForStates(1), State(1, "pages/one.htm"));
  int x, y;
  PagePoint(x, y);
  EXPECT_TRUE(WaitUntil([&] { return Shot().Rgb(x, y) == e2e::Pages()[1].rgb; }, 30000));
}

TEST_F(LumivexProgram, ExitPasswordKeepsTheWindowUntilTheRightOneInAnyLetterCase) {
  e2e::Publication pub;
  pub.settings["ONCLOSEPASSWORDSHOW"] = "true";
  pub.settings["ONCLOSEPASSWORD"] = "Open Sesame";
  ASSERT_NO_FATAL_FAILURE(Start(pub));
  EXPECT_EQ(WaitForStates(1), State(0, "index.htm"));
  struct Attempt {
    const char* typed;
    bool closes;
  };
  for (Attempt a : {Attempt{"open sesam", false}, Attempt{"", false}, Attempt{"oPEN sESAME", true}}) {
    ClickButton(e2e::kClose);
    std::string dialog = WaitForWindow(".");
    ASSERT_FALSE(dialog.empty()) << "no password dialog";
    X("windowfocus --sync " + dialog);
    testsupport::WriteFile(TestDir() + "/typed", a.typed);
    X("type --delay 20 --file '" + TestDir() + "/typed'");
    X("key Return");
    ASSERT_TRUE(Gone(dialog)) << a.typed;
    if (a.closes) {
      EXPECT_TRUE(Ends(*viewer_)) << a.typed;
    } else {
      EXPECT_FALSE(Ends(*viewer_, 1500)) << a.typed;
      // A search that meets the closed dialog's window going away lists nothing: ask again.
      EXPECT_TRUE(WaitUntil([&] {
        return X("search --onlyvisible --name '^" + std::string(e2e::kCaption) + "'").find(main_) != std::string::npos;
      }, 30000)) << "the main window went away";
    }
  }
}

// A reader's files named like the theme and the banner lie in the folder the viewer starts
// in; without a usable $TMPDIR the viewer writes them into /tmp's TEMP folder instead.
TEST_F(LumivexProgram, WithoutAUsableTmpdirNothingLandsInTheCurrentFolder) {
  // The real /tmp serves here: names of this run alone, and the banner removed afterwards.
  const std::string tag = std::to_string(getpid());
  const std::string theme = "e2e-" + tag + ".theme", banner = "e2e-" + tag + ".png";
  const std::string picture = testsupport::Png(100, 30, 0xFF0000);
  e2e::Publication pub;
  pub.settings["INTERFACESKIN"] = "true";
  pub.settings["INTERFACETHEME"] = "C:\\Skins\\" + theme;
  pub.settings["BANNERSVISIBLE"] = "true";
  pub.settings["BANNERSSELECTED"] = "images/" + banner;
  pub.files[theme] = "TeTitleBar { background: #FF00FF; }";
  pub.files["images/" + banner] = picture;

  workDir_ = TestDir() + "/work";
  testsupport::WriteFile(workDir_ + "/" + theme, "the reader's theme");
  testsupport::WriteFile(workDir_ + "/" + banner, "the reader's picture");
  const auto before = testsupport::FolderContents(workDir_);
  std::string longBase = TestDir();
  while (longBase.size() < 300) longBase += "/" + std::string(std::min<size_t>(99, 300 - longBase.size() - 1), 'd');
  fs::create_directories(longBase);

  setenv("TMPDIR", "/tmp", 1);
  char buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof buffer, buffer);
  ASSERT_GT(n, 0u);
  const std::string tmpTemp(buffer, n);

  struct Case {
    const char* what;
    std::string tmpdir;  // empty: unset
  } cases[] = {{"TMPDIR unset", ""}, {"TMPDIR missing", TestDir() + "/missing"}, {"TMPDIR of 300 characters", longBase}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.tmpdir.empty()) env_.remove("TMPDIR");
    else env_.insert("TMPDIR", QString::fromStdString(c.tmpdir));
    ASSERT_NO_FATAL_FAILURE(Start(pub));  // the window shows once start-up is through
    EXPECT_EQ(WaitForStates(1), State(0, "index.htm"));
    End(*viewer_);
    EXPECT_EQ(testsupport::FolderContents(workDir_), before);
    EXPECT_EQ(testsupport::ReadFile(tmpTemp + banner), picture);
    EXPECT_FALSE(fs::exists(tmpTemp + theme));
    fs::remove(tmpTemp + banner);
  }
}

TEST_F(LumivexProgram, TheTerminalStaysQuietUnlessTheEngineLogIsAskedFor) {
  const std::string ini = env_.value("XDG_CONFIG_HOME").toStdString() + "/QtProject/qtlogging.ini";
  struct Case {
    const char* what;
    const char* rules;    // QT_LOGGING_RULES, or none
    const char* iniText;  // the user's qtlogging.ini, or none
    bool dump;
  } cases[] = {
      {"by default", nullptr, nullptr, false},
      {"asked for by QT_LOGGING_RULES", "qt.webenginecontext.info=true", nullptr, true},
      {"asked for by qtlogging.ini", nullptr, "[Rules]\nqt.webenginecontext.info=true\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.rules) env_.insert("QT_LOGGING_RULES", c.rules);
    else env_.remove("QT_LOGGING_RULES");
    fs::remove(ini);
    if (c.iniText) testsupport::WriteFile(ini, c.iniText);
    const std::string errors = ErrorFile(programs_.size());
    ASSERT_NO_FATAL_FAILURE(Start(e2e::Publication()));
    EXPECT_EQ(WaitForStates(1), State(0, "index.htm"));
    End(*viewer_);
    const std::string said = testsupport::ReadFile(errors);
    for (const char* line : {"qt.webenginecontext:", "Init Parameters:", "GL Type:"})
      EXPECT_EQ(said.find(line) != std::string::npos, c.dump) << line << "\n" << said;
    EXPECT_EQ(said.find("Sandboxing disabled"), std::string::npos) << said;
  }
}

// The end of the user's session (SIGTERM, SIGHUP, SIGINT) closes the main window as the
// close button does: the close sequence stores the page shown and the viewer ends normally.
TEST_F(LumivexProgram, TheEndOfTheSessionClosesTheWindowAndStoresTheLastPage) {
  e2e::Publication pub;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    RegWriteString(RegistryKeyFor(e2e::kPublicationId), "LastPage", "", HKEY_LOCAL_MACHINE);
    ASSERT_NO_FATAL_FAILURE(Start(pub));
    EXPECT_EQ(WaitForStates(1), State(0, "index.htm"));
    ClickButton(e2e::kNext);
    EXPECT_EQ(WaitForStates(2), State(1, "pages/one.htm"));
    ASSERT_EQ(kill(pid_t(viewer_->processId()), signal), 0);
    ASSERT_TRUE(Ends(*viewer_));
    EXPECT_EQ(viewer_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer_->exitCode(), 0);
    EXPECT_EQ(LastPage(), "pages/one.htm");
  }
}

// The session's end asks for the exit password as a close does; a wrong one keeps the viewer
// running, and the next end of the session asks again.
TEST_F(LumivexProgram, AtTheEndOfTheSessionTheExitPasswordStillDecides) {
  e2e::Publication pub;
  pub.settings["ONCLOSEPASSWORDSHOW"] = "true";
  pub.settings["ONCLOSEPASSWORD"] = "Open Sesame";
  ASSERT_NO_FATAL_FAILURE(Start(pub));
  EXPECT_EQ(WaitForStates(1), State(0, "index.htm"));
  for (const char* typed : {"wrong", "open sesame"}) {
    ASSERT_EQ(kill(pid_t(viewer_->processId()), SIGTERM), 0);
    std::string dialog = WaitForWindow(".");
    ASSERT_FALSE(dialog.empty()) << "no password dialog";
    X("windowfocus --sync " + dialog);
    testsupport::WriteFile(TestDir() + "/typed", typed);
    X("type --delay 20 --file '" + TestDir() + "/typed'");
    X("key Return");
    ASSERT_TRUE(Gone(dialog)) << typed;
    if (std::string(typed) == "wrong") {
      EXPECT_FALSE(Ends(*viewer_, 1500));
    }
  }
  ASSERT_TRUE(Ends(*viewer_));
  EXPECT_EQ(viewer_->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(viewer_->exitCode(), 0);
  EXPECT_EQ(LastPage(), "index.htm");
}

}  // namespace
