/*
 * Runs the main window with a real browser and checks how its page state follows navigation. Some
 * tests load pages and wait for the browser's events; others call the form's handlers directly
 * with chosen URLs and flags. The state they share is PaginaWeb, PaginaActual, PaginaTemporal and
 * the NavigationSeen flag, which is set when a navigation is complete and cleared when its
 * top-level document is. The last test starts this program again, because the caption depends on
 * the command line.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include <QWebEngineView>

#include "platform/vcl/EmbeddedWB.h"
#include "viewer/uMain_pages_test.h"

namespace fs = std::filesystem;
using pagestest::MainWindowPages;

namespace {

// The second and third pages differ only in case and slash, so both have the key "sub/page.htm";
// their numbers 1 and 7 show which entry was taken.
const char kConfig[] =
    "TITLE=Demo\r\n"
    "STARTPAGE=index.htm\r\n"
    "##### PAGES #####\r\n"
    "index.htm|0|x\r\n"
    "sub\\page.htm|1|x\r\n"
    "Sub/Page.htm|7|x\r\n"
    "flash.htm|2|x\r\n"
    "##### END #####\r\n";

class Navigation : public MainWindowPages {
 protected:
  void SetUp() override {
    MainWindowPages::SetUp();
    Configure(kConfig);
  }
  // Reads the document the browser holds now, so the rewritten page can be searched and not the
  // page as stored.
  std::string Source() {
    TStringList lines;
    GetDocumentSource(form->Browser->Document().Get(), &lines);
    return lines.Text();
  }
};

}  // namespace

// The whole key of the target is compared with only the file name of the page shown. With
// sub/page.htm shown, "page.htm" is therefore cancelled, while "sub/page.htm" differs from
// "page.htm" and loads again.
TEST_F(Navigation, APageAlreadyShownIsNotAskedForAgain) {
  struct Case {
    std::string shown, target;
    bool cancelled;
  } cases[] = {
      {"Lumivex:index.htm", "Lumivex:index.htm", true},
      {"Lumivex:sub/page.htm", "Lumivex:sub/page.htm", false},  // a target with a folder goes on
      {"Lumivex:sub/page.htm", "Lumivex:page.htm", true},
      {"Lumivex:sub/page.htm", "Lumivex:index.htm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown + " -> " + c.target);
    ASSERT_TRUE(Load(c.shown));
    Watch();
    // Taken after the page is loaded, so any later rise comes from the navigation under test.
    const int shown = documents;
    form->Browser->Navigate(c.target);
    // Drops the 8 characters of "Lumivex:", because the browser reports the scheme in lower case.
    // The rest keeps its spelling.
    std::string lower = "lumivex:" + c.target.substr(8);
    EXPECT_EQ(Decision(lower), lower + (c.cancelled ? " cancelled" : ""));
    if (c.cancelled) {
      // No event follows a cancelled navigation, so the test waits and then sees that no further
      // document was completed.
      Settle();
      EXPECT_EQ(documents, shown);
    } else {
      EXPECT_TRUE(Completed(c.target));
    }
  }
}

// A frame is compared with the page whose frameset it belongs to, not with the page shown
// before: a frame that shows that earlier page is let through and shows it.
TEST_F(Navigation, AFrameMayShowThePageShownBefore) {
  ASSERT_TRUE(Load("Lumivex:p1.htm"));
  ASSERT_TRUE(Load("Lumivex:frames.htm"));
  // Compared with the page shown before, this frame would be reported as cancelled.
  ASSERT_EQ(Decision("lumivex:p1.htm"), "lumivex:p1.htm");
  EXPECT_TRUE(testsupport::WaitUntil([&] {
    return testsupport::PageScript(form->Browser->Control()->View()->page(),
                                   "window.frames[0].document.body.innerText") == "One";
  }));
}

TEST_F(Navigation, AFlashPageIsShownFromItsCopyAndRewrittenOnce) {
  ASSERT_TRUE(Load("Lumivex:sub/page.htm"));
  ASSERT_EQ(form->PaginaActual, 1);
  // Loading the first page raised events of its own; from here only the Flash page counts.
  navigations = documents = 0;
  Watch();

  // The rewrite runs only while the flag is clear.
  form->NavigationSeen = false;
  form->Browser->Navigate("Lumivex:flash.htm");
  const std::string copy = form->TempDir + "flash.htm";
  ASSERT_TRUE(Completed("lumivex:" + copy));
  Settle();
  EXPECT_EQ(navigations, 2);  // the page, then its copy; the copy is not rewritten again
  EXPECT_EQ(documents, 1);    // the replaced navigation completes no document
  EXPECT_EQ(asked, (std::vector<std::string>{"lumivex:flash.htm", "lumivex:" + copy}));
  EXPECT_EQ(form->Browser->LocationURL(), "lumivex:" + copy);
  EXPECT_NE(Source().find("src=\"" + form->TempDir + "intro.swf\""), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(form->TempDir + "intro.swf"), pagestest::kMovie);
  EXPECT_EQ(form->PaginaTemporal, "flash.htm");
  EXPECT_EQ(form->PaginaWeb, copy);  // the copy's path matches no entry
  // No entry matches, so the number of sub/page.htm stays.
  EXPECT_EQ(form->PaginaActual, 1);
  EXPECT_FALSE(form->NavigationSeen);

  // While the copy is shown, the page's plain key is the page shown.
  Watch();
  form->Browser->Navigate("Lumivex:flash.htm");
  EXPECT_TRUE(TurnedAway("lumivex:flash.htm"));

  // A page without a movie clears the record.
  ASSERT_TRUE(Load("Lumivex:index.htm"));
  EXPECT_EQ(form->PaginaTemporal, "");
  EXPECT_EQ(form->PaginaWeb, "index.htm");
  EXPECT_EQ(form->PaginaActual, 0);
}

// The handler is called directly, so the flag alone decides: set, it keeps "kept"; clear, it
// records "" for a page without a movie and sets the flag.
TEST_F(Navigation, NavigateCompleteRunsTheFlashStepOncePerNavigation) {
  ASSERT_TRUE(Load("Lumivex:index.htm"));
  IDispatch* top = form->Browser->ControlInterface();
  form->PaginaTemporal = "kept";
  form->NavigationSeen = true;  // already handled: no rewrite, nothing recorded
  form->BrowserNavigateComplete2(form->Browser, top, "lumivex:index.htm");
  EXPECT_EQ(form->PaginaTemporal, "kept");
  EXPECT_TRUE(form->NavigationSeen);
  form->NavigationSeen = false;
  form->BrowserNavigateComplete2(form->Browser, top, "lumivex:index.htm");
  EXPECT_EQ(form->PaginaTemporal, "");
  EXPECT_TRUE(form->NavigationSeen);
}

// Entries are turned into page keys, but the browser's URL only loses the text up to its first
// ":". "lumivex:Sub/Page.htm" therefore matches no entry, and a path with a drive letter keeps its
// second colon.
TEST_F(Navigation, DocumentCompleteRecordsTheTopLevelPage) {
  IDispatch* top = form->Browser->ControlInterface();
  struct Case {
    std::string url, paginaWeb;
    int paginaActual;
  } cases[] = {
      {"lumivex:sub/page.htm", "sub/page.htm", 1},  // listed twice: the first entry wins
      {"lumivex:flash.htm", "flash.htm", 2},
      {"lumivex:Sub/Page.htm", "Sub/Page.htm", 5},  // upper-case names match no entry
      {"about:blank", "blank", 5},
      {"index.htm", "index.htm", 0},  // no ":" at all
      {"lumivex:c:\\temp\\flash.htm", "c:\\temp\\flash.htm", 5},
      {"lumivex:" + form->TempDir + "flash.htm", form->TempDir + "flash.htm", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // No entry has the number 5, so finding it afterwards means that nothing matched.
    form->PaginaActual = 5;
    form->NavigationSeen = true;
    form->BrowserDocumentComplete(form->Browser, top, c.url);
    EXPECT_EQ(form->PaginaWeb, c.paginaWeb);
    EXPECT_EQ(form->PaginaActual, c.paginaActual);
    EXPECT_FALSE(form->NavigationSeen);
  }

  // A frame's document changes nothing.
  ComPtr<IDispatch> frame;
  ASSERT_TRUE(Load("Lumivex:index.htm"));
  // Any object other than the browser's own interface is taken for a frame; the document serves as
  // one here.
  frame = form->Browser->Document();
  form->PaginaActual = 5;
  form->NavigationSeen = true;
  form->BrowserDocumentComplete(form->Browser, frame.Get(), "lumivex:sub/page.htm");
  EXPECT_EQ(form->PaginaWeb, "index.htm");
  EXPECT_EQ(form->PaginaActual, 5);
  EXPECT_TRUE(form->NavigationSeen);
}

// The page name is stored before the number is converted. The error therefore leaves PaginaWeb
// new, while PaginaActual, the flag and the caption stay as they were.
TEST_F(Navigation, AMalformedPageNumberStopsTheRecordAfterThePageName) {
  Configure("TITLE=Demo\r\n##### PAGES #####\r\nindex.htm|zero|x\r\n##### END #####\r\n");
  const AnsiString caption = form->Caption;
  form->PaginaActual = 3;
  form->NavigationSeen = true;
  try {
    form->BrowserDocumentComplete(form->Browser, form->Browser->ControlInterface(), "lumivex:index.htm");
    ADD_FAILURE() << "nothing raised";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'zero' is not a valid integer value");
  }
  EXPECT_EQ(form->PaginaWeb, "index.htm");
  EXPECT_EQ(form->PaginaActual, 3);
  EXPECT_TRUE(form->NavigationSeen);
  EXPECT_EQ(AnsiString(form->Caption), caption);
}

// Two loads, because the diagnostic text would be added once for each completed document.
TEST_F(Navigation, WithoutTheSwitchTheCaptionStays) {
  form->Caption = "Demo 1.0";
  ASSERT_TRUE(Load("Lumivex:index.htm"));
  ASSERT_TRUE(Load("Lumivex:sub/page.htm"));
  EXPECT_EQ(AnsiString(form->Caption), "Demo 1.0");
}

// The link keeps its upper-case letters; it is not turned into a page key. The click itself only
// starts the navigation, so the page name and the flag are unchanged until the browser's events
// arrive.
TEST_F(Navigation, TheBannerGoesToItsLinkAsWritten) {
  Configure("BANNERSLINK=Lumivex:Sub/Page.htm\r\n");
  form->PaginaWeb = "index.htm";
  form->NavigationSeen = true;
  Watch();
  form->iBanner->Click();
  EXPECT_EQ(form->PaginaWeb, "index.htm");
  EXPECT_TRUE(form->NavigationSeen);
  EXPECT_EQ(Decision("lumivex:Sub/Page.htm"), "lumivex:Sub/Page.htm");
  ASSERT_TRUE(Completed("lumivex:Sub/Page.htm"));
  EXPECT_EQ(form->Browser->LocationURL(), "lumivex:Sub/Page.htm");
}

// Run by the next test in a process of its own, started with the command line under test.
TEST_F(Navigation, DISABLED_CaptionOfThisRun) {
  // A fixed caption makes the text added to it predictable for the test that reads the output.
  form->Caption = "Demo 1.0";
  ASSERT_TRUE(Load("Lumivex:sub/page.htm"));
  form->NavigationSeen = false;
  Watch();
  form->Browser->Navigate("Lumivex:flash.htm");
  ASSERT_TRUE(Completed("lumivex:" + form->TempDir + "flash.htm"));
  // The brackets mark where each value ends. The folder is printed too, because the caption
  // contains it and the starting process needs it for the expected text.
  std::printf("TEMP[%s]\nCAPTION[%s]\n", form->TempDir.c_str(), AnsiString(form->Caption).c_str());
}

// The switch is compared with regard to case and only in first place: "debugmode" and "x
// DEBUGMODE" leave the caption alone.
TEST(DiagnosticsSwitch, OnlyAnExactFirstParameterGrowsTheCaption) {
  // The path of the running program, so that the new process runs the same build.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  struct Case {
    std::string args;
    bool on;
  } cases[] = {
      {"DEBUGMODE", true}, {"debugmode", false}, {"DebugMode", false}, {"x DEBUGMODE", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    int status = -1;
    // The case's arguments stand before the test options, which makes DEBUGMODE the first
    // parameter.
    const std::string out = testsupport::Run(
        self + " " + c.args + " --gtest_also_run_disabled_tests --gtest_filter=Navigation.DISABLED_CaptionOfThisRun",
        "", &status);
    ASSERT_EQ(status, 0) << out;
    // Returns the text between the opening mark and the next "]" at a line end, or "(none)" when
    // the mark is missing, so a run without output fails the comparison.
    auto between = [&](const std::string& open) {
      size_t at = out.find(open);
      if (at == std::string::npos) return std::string("(none)");
      at += open.size();
      return out.substr(at, out.find("]\n", at) - at);
    };
    const std::string temp = between("TEMP[");
    // Each completed document adds to the caption already there, so two pages leave two additions.
    // The first has an empty PaginaTemporal; the second still says PaginaActual 1, since the
    // copy's path matches no entry.
    EXPECT_EQ(between("CAPTION["),
              c.on ? "Demo 1.0 - PaginaActual: 1 - PaginaWeb: sub/page.htm - PaginaTemporal: "
                     " - PaginaActual: 1 - PaginaWeb: " + temp + "flash.htm - PaginaTemporal: flash.htm"
                   : "Demo 1.0");
  }
}
