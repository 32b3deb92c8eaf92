// What of the reader's mouse and keys reaches the page: never the right button; Ctrl
// combinations only where the package holds a program; Alt combinations and F10 always.
#include <gtest/gtest.h>

#include <string>

#include "platform/testsupport/testsupport.h"
#include "stub/e2e/program.h"

namespace stube2e {
namespace {

using testsupport::WaitUntil;

TEST_F(SievomarProgram, RightClicksNeverAndCtrlKeysOnlyWithAProgramReachThePage) {
  for (bool program : {false, true}) {
    SCOPED_TRACE(program ? "a package with a program" : "a package without a program");
    AcceptedBefore(kTitle);
    Pack(BookFiles(program));
    Start();
    ASSERT_TRUE(Shows(Pages()[0].rgb));
    const size_t windows = Windows(*stub_).size();
    X("windowfocus --sync " + MainWindow());

    // Right clicks on the link, in the field and on the page; then a left click, which the
    // page sees after whatever the right ones did.
    for (auto [x, y] : {std::pair{kLinkX, kLinkY}, std::pair{kFieldX, kFieldY}, std::pair{kEmptyX, kEmptyY}})
      ClickPage(x, y, 3);
    ClickPage(kEmptyX, kEmptyY);
    testsupport::Screen screen;
    WaitUntil([&] {
      screen = Shot();
      return Seen("left", screen) || Seen("right", screen) || Windows(*stub_).size() > windows;
    });
    EXPECT_TRUE(Seen("left", screen)) << "the left click did not reach the page";
    EXPECT_FALSE(Seen("right", screen));
    EXPECT_FALSE(Seen("contextmenu", screen));
    EXPECT_EQ(Windows(*stub_).size(), windows) << "a context menu opened";

    // Select all and copy on the page, find and print in the field, then a word typed there
    // once Ctrl is up: it comes after the Ctrl keys.
    testsupport::ClearClipboard(x_->display());
    X("key ctrl+a ctrl+c");
    ClickPage(kFieldX, kFieldY);
    X("keydown ctrl key f p keyup ctrl");
    X("type ok");
    ASSERT_TRUE(WaitUntil([&] { return Seen("typed"); })) << "typing in the field does not work";
    screen = Shot();
    for (const char* key : {"ctrl+a", "ctrl+c", "ctrl+f", "ctrl+p"}) EXPECT_EQ(Seen(key, screen), program) << key;
    EXPECT_EQ(testsupport::ClipboardText(x_->display()).find(kPageHeading) != std::string::npos, program)
        << "the page's text on the clipboard";
    EXPECT_EQ(Windows(*stub_).size(), windows) << "a dialog opened";

    // Alt combinations and F10 pass for every package.
    X("key alt+x F10");
    EXPECT_TRUE(WaitUntil([&] { return Seen("alt+x") && Seen("f10"); })) << "Alt+X or F10 did not reach the page";
    End(*stub_);
  }
}

}  // namespace
}  // namespace stube2e
