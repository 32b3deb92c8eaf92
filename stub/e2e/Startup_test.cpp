// The stub's start-up as a reader meets it: the terms of use over the maximised window, the
// caption, the menu and its commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/testsupport/testsupport.h"
#include "stub/Terms.h"
#include "stub/e2e/program.h"

namespace stube2e {
namespace {

using testsupport::WaitUntil;

const std::string kQuestion =
    "\n\n\nDo you accept these terms of use ?  (If you click Yes this message will not appear again)";

// Where window stands in the stacking order, bottom first; -1 where it is not a top-level one.
long Place(const std::vector<unsigned long>& order, const std::string& window) {
  auto it = std::find(order.begin(), order.end(), std::stoul(window));
  return it == order.end() ? -1 : long(it - order.begin());
}

TEST_F(SievomarProgram, TheFirstRunAsksForTheTermsOverTheEmptyWindowAndOnlyYesIsKept) {
  const struct Case {
    const char* what;
    std::optional<std::string> title;  // none: the default title
    std::string caption;
    bool program;
  } cases[] = {
      {"a title", kTitle, kTitle, false},
      {"the default title", std::nullopt, "Ebook", false},
      {"a title with non-ASCII letters", "B\xc3\xbc" "cher f\xc3\xbcr alle", "B\xc3\xbc" "cher f\xc3\xbcr alle", false},
      {"a package with a program", "Test Tools", "Test Tools", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pack(BookFiles(c.program), Titled(c.title));

    // No, the default button, ends the run before anything is stored or made.
    Start();
    std::string box = WaitForBox(c.caption);
    ASSERT_FALSE(box.empty()) << "no terms prompt";
    const BoxCopy copy = Copy(box);
    EXPECT_EQ(copy.caption, c.caption);
    EXPECT_EQ(copy.text, (c.program ? SoftwareTermsText : EbookTermsText) + kQuestion);
    EXPECT_EQ(copy.buttons, "Yes   No   ");
    const std::string main = MainWindow();
    EXPECT_EQ(WindowName(main), c.caption);
    const testsupport::Geometry g = WindowGeometry(main), b = WindowGeometry(box);
    EXPECT_EQ(std::vector<int>({g.x, g.y, g.width, g.height}), std::vector<int>({0, 0, kScreenWidth, kScreenHeight}))
        << "the main window is not maximised";
    // The box stands over the window, which is still empty.
    const std::vector<unsigned long> order = testsupport::StackingOrder(x_->display());
    EXPECT_GT(Place(order, box), Place(order, main)) << "the box is hidden behind the main window";
    const testsupport::Screen screen = Shot();
    EXPECT_NE(screen.Rgb(b.x + 4, b.y + 4), 0xFFFFFFu) << "the box is not on the screen";
    EXPECT_EQ(screen.Rgb(kScreenWidth - 40, kScreenHeight - 40), 0xFFFFFFu) << "the window is not empty";
    ASSERT_NO_FATAL_FAILURE(Answer(box, "Return"));
    ASSERT_TRUE(Ends(*stub_));
    EXPECT_EQ(stub_->exitCode(), 1);
    EXPECT_EQ(TermsValue(c.caption), std::nullopt);
    EXPECT_TRUE(ExtractionFolders().empty());

    // Yes is stored for the title, and the page shows under the title's caption.
    Start();
    box = WaitForBox(c.caption);
    ASSERT_FALSE(box.empty()) << "no terms prompt after No";
    ASSERT_NO_FATAL_FAILURE(Answer(box, "alt+y"));
    ASSERT_TRUE(Shows(Pages()[0].rgb)) << "the start page is not shown";
    EXPECT_EQ(TermsValue(c.caption), 1u);
    EXPECT_EQ(WindowName(MainWindow()), c.caption) << "the page's own title took the caption";
    EXPECT_TRUE(testsupport::CloseWindow(x_->display(), std::stoul(MainWindow())));
    ASSERT_TRUE(Ends(*stub_));
    EXPECT_EQ(stub_->exitCode(), 0);

    // The next run of the title asks no more: the page comes without a box before it.
    Start();
    ASSERT_TRUE(Shows(Pages()[0].rgb)) << "the start page is not shown";
    EXPECT_EQ(Windows(*stub_).size(), 1u) << "a box came with the page";
    EXPECT_TRUE(testsupport::CloseWindow(x_->display(), std::stoul(MainWindow())));
    ASSERT_TRUE(Ends(*stub_));
  }
}

TEST_F(SievomarProgram, TheMenuKeysGoHomeBackAndForward) {
  AcceptedBefore(kTitle);
  Pack(BookFiles());
  Start();
  ASSERT_TRUE(Shows(Pages()[0].rgb));
  EXPECT_GT(pageTop_, 0) << "no menu bar above the page";
  X("windowfocus --sync " + MainWindow());
  // Home after two links shows the start page; Back then returns to the page before Home.
  const struct {
    const char* action;  // "link" or the keys
    int page;
  } steps[] = {{"link", 1}, {"link", 2}, {"alt+h", 0}, {"alt+b", 2}, {"alt+b", 1}, {"alt+f", 2}};
  for (const auto& step : steps) {
    if (std::string(step.action) == "link") ClickPage(kLinkX, kLinkY);
    else X(std::string("key ") + step.action);
    EXPECT_TRUE(Shows(Pages()[step.page].rgb)) << step.action << " did not show " << Pages()[step.page].name;
  }
}

TEST_F(SievomarProgram, WithoutTheMenuAltHReachesThePage) {
  AcceptedBefore(kTitle);
  sievomarpack::Options options = Titled(kTitle);
  options.showMenu = false;
  Pack(BookFiles(), options);
  Start();
  ASSERT_TRUE(Shows(Pages()[0].rgb));
  EXPECT_EQ(pageTop_, 0) << "a menu bar above the page";
  X("windowfocus --sync " + MainWindow());
  ClickPage(kLinkX, kLinkY);
  ASSERT_TRUE(Shows(Pages()[1].rgb));
  X("key alt+h");
  EXPECT_TRUE(WaitUntil([&] { return Seen("alt+h"); })) << "Alt+H did not reach the page";
  EXPECT_TRUE(Shows(Pages()[1].rgb));
}

}  // namespace
}  // namespace stube2e
