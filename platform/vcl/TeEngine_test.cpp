/*
 * Exercises the skinned form, button, edit and theme link on real Qt widgets, using simulated
 * mouse and key input and the colours of grabbed pictures. Most form tests start from Skinned, a
 * form with a TTeForm attached and a client area of 200 by 100. Expected sizes and pixel positions
 * are worked out from the 4-pixel border and the title bar's height, so a change to either frame
 * measure matters here.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "platform/testsupport/testsupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/TeEngine.h"
#include "platform/vcl/widgets_p.h"

namespace {

// Pure colours, so that a grabbed pixel can be compared exactly.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

struct Skinned {
  // Declared before te, whose initialiser takes its address as owner.
  TForm form{nullptr};
  TTeForm* te = new TTeForm(&form);
  TeWindow* w() { return form.Window(); }
  Skinned() {
    form.ClientWidth = 200;
    form.ClientHeight = 100;
  }
};

}  // namespace

// The frame is added outside the client area: 200 wide inside gives 200 + 2 * 4 = 208 outside, and
// the height grows by the title bar as well.
TEST(TeForm, DrawsATitleBarAndBorderAroundTheClientArea) {
  Skinned s;
  EXPECT_TRUE(s.w()->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(s.form.ClientWidth(), 200);
  EXPECT_EQ(s.form.ClientHeight(), 100);
  EXPECT_EQ(s.form.Width(), 200 + 2 * 4);
  EXPECT_EQ(s.form.Height(), 100 + 2 * 4 + TeTitleBar::kHeight);

  s.te->BorderStyle = kbsNone;  // no frame at all: the client area is the window
  EXPECT_EQ(s.form.Width(), 200);
  EXPECT_EQ(s.form.Height(), 100);
  EXPECT_FALSE(s.w()->titleBar->isVisibleTo(s.w()));
}

TEST(TeForm, BorderIconsChooseTheTitleBarButtons) {
  Skinned s;
  TeTitleBar* bar = s.w()->titleBar;
  s.te->BorderIcons = TTeBorderIcons() << kbiSystemMenu;
  // The window has not been shown, so isVisible would be false for each button; isVisibleTo tells
  // whether it would appear along with the bar.
  EXPECT_TRUE(bar->systemMenu->isVisibleTo(bar));
  EXPECT_FALSE(bar->close->isVisibleTo(bar));
  EXPECT_FALSE(bar->minimize->isVisibleTo(bar));
  EXPECT_FALSE(bar->maximize->isVisibleTo(bar));
  // Reads the current set and adds to it, so the system menu stays in and only minimise remains
  // absent.
  s.te->BorderIcons = s.te->BorderIcons() << kbiClose << kbiMaximize;
  EXPECT_TRUE(bar->close->isVisibleTo(bar));
  EXPECT_TRUE(bar->maximize->isVisibleTo(bar));
  EXPECT_FALSE(bar->minimize->isVisibleTo(bar));
}

TEST(TeForm, CloseButtonRunsTheCloseSequence) {
  Skinned s;
  int queries = 0;
  s.form.OnCloseQuery = [&](TObject*, bool& CanClose) {
    ++queries;
    // Refusing to close keeps the window open, so both ways of closing can be tried on the same
    // window and counted.
    CanClose = false;
  };
  s.form.Show();
  s.w()->titleBar->close->click();
  EXPECT_EQ(queries, 1);
  s.w()->close();  // the window system's request goes the same way
  EXPECT_EQ(queries, 2);
  EXPECT_TRUE(s.w()->isVisible());
}

TEST(TeForm, MaximizeBeforeShowOpensMaximisedAndStayOnTopSetsTheHint) {
  Skinned s;
  // The window is still hidden: the state must be recorded now and take effect at Show.
  s.te->Maximize();
  EXPECT_EQ(s.te->WindowState(), kwsMaximized);
  s.form.Show();
  EXPECT_TRUE(s.w()->isMaximized());
  s.te->Restore();
  EXPECT_EQ(s.te->WindowState(), kwsNormal);
  s.te->StayOnTop = true;
  EXPECT_TRUE(s.w()->windowFlags() & Qt::WindowStaysOnTopHint);
  // Changing the flag hides a visible window in Qt, so this checks that the setter shows it again.
  EXPECT_TRUE(s.w()->isVisible());
}

TEST(TeForm, DraggingTheTitleBarMovesTheWindowAndTheBorderResizesItWhenSizeable) {
  Skinned s;
  s.form.Show();
  QPoint start = s.w()->pos();
  TeTitleBar* bar = s.w()->titleBar;
  // Pressed at (50, 10) and moved to (80, 30), so the window must follow by (30, 20).
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(50, 10));
  QTest::mouseMove(bar, QPoint(80, 30));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(80, 30));
  EXPECT_EQ(s.w()->pos(), start + QPoint(30, 20));

  int width = s.w()->width();
  // Two pixels in from the right side, within the 4-pixel border.
  QPoint edge(s.w()->width() - 2, 60);
  QTest::mousePress(s.w(), Qt::LeftButton, {}, edge);
  QTest::mouseMove(s.w(), edge + QPoint(25, 0));
  QTest::mouseRelease(s.w(), Qt::LeftButton, {}, edge + QPoint(25, 0));
  EXPECT_EQ(s.w()->width(), width + 25);
  EXPECT_EQ(s.form.ClientWidth(), 225);

  s.te->Dragging.Sizeable = false;
  // The window is now 25 wider, so edge + 25 is again two pixels from its right side; this time
  // the drag must change nothing.
  QTest::mousePress(s.w(), Qt::LeftButton, {}, edge + QPoint(25, 0));
  QTest::mouseMove(s.w(), edge + QPoint(50, 0));
  QTest::mouseRelease(s.w(), Qt::LeftButton, {}, edge + QPoint(50, 0));
  EXPECT_EQ(s.w()->width(), width + 25);
}

TEST(TeButton, ShowsItsGlyphAboveItsCaptionInTheCaptionColour) {
  std::string file = testsupport::TestDir() + "/strip.png";
  // 48 by 24 cuts into two glyphs of 24 by 24, which makes index 1 the last valid one.
  QImage strip(48, 24, QImage::Format_ARGB32);
  strip.fill(kGreen);
  ASSERT_TRUE(strip.save(QString::fromStdString(file)));
  Skinned s;
  TImageList list(&s.form);
  // The size must be set before AddStrip, which cuts at once; the default of 16 would give three
  // glyphs of 16.
  list.Width = list.Height = 24;
  list.AddStrip(file);
  auto* b = new TTeButton(&s.form);
  b->Parent = &s.form;
  b->SetBounds(0, 0, 60, 60);
  b->Images = &list;
  b->GlyphIndex = 1;
  b->Caption = u"WWWW";
  b->FontOptions.FontColor = clRed;
  EXPECT_EQ(b->Caption(), u"WWWW");
  QImage shot = b->Widget()->grab().toImage();
  // The glyph stands centred above the caption; the caption's ink is red.
  int glyphTop = -1, redBelow = 0;
  // Column 30 is the middle of the 60-pixel button, so the first green pixel there marks the top
  // of the centred glyph. Red pixels count only more than 24 rows below it, clear of the glyph,
  // where the caption belongs.
  for (int y = 0; y < 60; ++y) {
    if (glyphTop < 0 && shot.pixelColor(30, y) == kGreen) glyphTop = y;
    for (int x = 0; x < 60; ++x)
      if (glyphTop >= 0 && y > glyphTop + 24 && shot.pixelColor(x, y).red() > 200 &&
          shot.pixelColor(x, y).green() < 80)
        ++redBelow;
  }
  EXPECT_GE(glyphTop, 0);
  EXPECT_EQ(shot.pixelColor(30, glyphTop + 23), kGreen);
  EXPECT_GT(redBelow, 5);
  // -1 takes the glyph away, so the place where it stood must no longer be green.
  b->GlyphIndex = -1;
  EXPECT_EQ(b->Widget()->grab().toImage().pixelColor(30, glyphTop + 5) == kGreen, false);

  int clicks = 0;
  b->OnClick = [&](TObject* sender) { clicks += sender == b; };
  QTest::mouseClick(static_cast<QAbstractButton*>(b->Widget()), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST(TeEdit, PasswordCharMasksWhatIsTyped) {
  TForm form(nullptr);
  auto* edit = new TTeEdit(&form);
  edit->Parent = &form;
  edit->PasswordChar = '*';
  edit->Text = u"sesame\u00e9";
  auto* line = static_cast<QLineEdit*>(edit->Widget());
  // Seven stars for seven characters: the accented letter counts as one, and Text still returns
  // what was set.
  EXPECT_EQ(line->displayText(), "*******");
  EXPECT_EQ(edit->Text(), u"sesame\u00e9");
  edit->PasswordChar = '\0';
  EXPECT_EQ(line->displayText(), QString::fromUtf16(u"sesame\u00e9"));
}

TEST(TeForm, ModalDialogEndsWithEnterOnTheDefaultButtonAndEscOnTheCancelButton) {
  for (auto [key, expected] : {std::pair{Qt::Key_Return, mrOk}, std::pair{Qt::Key_Escape, mrCancel}}) {
    TForm dialog(nullptr);
    new TTeForm(&dialog);
    auto* edit = new TTeEdit(&dialog);
    edit->Parent = &dialog;
    auto* ok = new TTeButton(&dialog);
    ok->Parent = &dialog;
    ok->ModalResult = mrOk;
    ok->Default = true;
    auto* cancel = new TTeButton(&dialog);
    cancel->Parent = &dialog;
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
    // ShowModal blocks, so the key press is queued beforehand and arrives while the dialog is
    // running. Focus is put in the edit to show that Enter and Esc reach the buttons from another
    // control.
    QTimer::singleShot(50, [&, key = key] {
      edit->SetFocus();
      QTest::keyClick(edit->Widget(), key);
    });
    EXPECT_EQ(dialog.ShowModal(), expected);
    EXPECT_FALSE(dialog.Handle()->isVisible());
  }
}

TEST(TeThemeLink, StoredThemeAndThemeFileColourTheTitleBarAndButtons) {
  std::string dir = testsupport::TestDir() + "/";
  testsupport::WriteFile(dir + "blue.qss", "TeTitleBar { background: #0000FF; }");
  Skinned s;
  auto* b = new TTeButton(&s.form);
  b->Parent = &s.form;
  b->SetBounds(10, 10, 60, 60);
  TTeThemeList list(&s.form);
  ASSERT_EQ(list.AddStoredTheme("Plain blue", dir + "blue.qss"), 0);
  EXPECT_EQ(list.AddStoredTheme("missing", dir + "missing.qss"), -1);
  EXPECT_EQ(list.ThemeName(0), "Plain blue");
  auto* link = new TTeThemeLink(&s.form);
  link->ThemeList = &list;
  // The list is assigned first and has no effect while the index is -1; choosing index 0 then
  // loads the sheet.
  link->ThemeIndex = 0;
  s.form.Show();
  // Paints the window anew for each reading, so it shows the theme in force at that moment.
  auto pixelAt = [&](QPoint p) { return s.w()->grab().toImage().pixelColor(p); };
  // Each point adds up the frame parts before it: the button's x is 4 for the border, 10 for its
  // left position and 5 to get inside, 19 in all.
  const QPoint title(40, 4 + 3), border(1, 60), button(4 + 10 + 5, 4 + TeTitleBar::kHeight + 10 + 5);
  EXPECT_EQ(pixelAt(title), kBlue);

  // Back to no stored theme: the empty sheet must take the blue away.
  link->ThemeIndex = -1;
  EXPECT_NE(pixelAt(title), kBlue);

  link->ThemeFile = TESTDATA_DIR "/red.qss";
  EXPECT_EQ(pixelAt(title), kRed);
  EXPECT_EQ(pixelAt(border), kGreen);
  EXPECT_EQ(pixelAt(button), kBlue);

  // The file does not exist, so the sheet loaded just before has to survive.
  link->ThemeFile = dir + "missing.qss";  // leaves the theme as it was
  EXPECT_EQ(pixelAt(title), kRed);
}
