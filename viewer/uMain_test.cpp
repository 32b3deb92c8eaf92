/*
 * Checks the form resource and ApplyToolbarSettings without running start-up. The fixture creates
 * the form directly, sets the TEMP folder and a packaged program file by hand, and each test
 * writes settings into Config before it applies them. Results are read from the controls' bounds
 * and properties, from files in TEMP and from pixels of the grabbed window. Conversion and picture
 * errors reach the test as exceptions here, because no application object stands between the call
 * and the test. Several tests apply one configuration after another to the same form, so the order
 * of their cases can matter.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/testsupport/testsupport.h"
#include "platform/vcl/Controls_test.h"
#include "platform/vcl/widgets_p.h"
#include "tools/lumivexpack.h"
#include "viewer/IEProtocol.h"
#include "viewer/uMain.h"
#include "viewer/uUnirArchivos.h"

namespace fs = std::filesystem;

namespace {

const QColor kRed(255, 0, 0), kYellow(255, 255, 0), kBlue(0, 0, 255), kGreen(0, 255, 0);

// QColor::rgb() carries the alpha in its top byte; the mask turns 0xFFFF0000 into the 0xFF0000 of
// plain red.
std::string Png(int w, int h, QColor c) { return testsupport::Png(w, h, c.rgb() & 0xFFFFFF); }

// A valid configuration of every toolbar and banner key; tests change single keys.
std::map<std::string, std::string> BaseSettings() {
  std::map<std::string, std::string> s = {
      {"TOOLBARVISIBLE", "true|true|true"}, {"TOOLBARCOLORBACK", "clSilver"},
      {"TOOLBARPLACEMENT", "0"},            {"TOOLBARSIZE", "60x60"},
      {"TOOLBARCOLORTEXT", "clNavy"},       {"BANNERSVISIBLE", "false"},
      {"BANNERSCOLOR", "clYellow"},         {"BANNERSTEXT", "Visit us"},
      {"BANNERSSELECTED", "images/top.png"},
  };
  // The fields are the visible switch, glyph, action number and caption, so button 4 gets
  // "true|18|3|Button 4". The glyphs start at 15 to differ from those of the form resource, where
  // button 4 has glyph 3.
  for (int i = 1; i <= 12; ++i)
    s["BUTTON" + std::to_string(i)] = "true|" + std::to_string(i + 14) + "|" + std::to_string(i - 1) + "|Button " + std::to_string(i);
  return s;
}

class MainWindow : public testing::Test {
 protected:
  // TempDir and the program file's name are normally in place before the toolbar is set up, so
  // they are supplied here by hand.
  void SetUp() override {
    // The form resource alone: start-up is not run here.
    form = Form_Main = new TForm_Main(Application);
    form->TempDir = GetSpecialFolder("TEMP");
    ASSERT_FALSE(form->TempDir.empty());
    std::string dir = testsupport::TestDir();
    std::string program = testsupport::WriteFile(dir + "/program", "program file bytes");
    lumivexpack::Options options;
    options.publicationId = "demo";
    // Two entries end in "top.png" but have different colours, so a test can tell whether a banner
    // was looked up by its whole name or by its last part.
    lumivexpack::WritePackage(program,
                              {{"images/top.png", Png(100, 30, kRed)},
                               {"top.png", Png(100, 30, kBlue)},
                               {"theme.qss", "TeTitleBar { background: #0000FF; }\n"
                                             "TeButton { background: #00FF00; border: none; }"}},
                              options, dir + "/packaged");
    Application->SetExeName(dir + "/packaged");
  }
  void TearDown() override {
    delete form;
    Application->SetExeName("");
  }

  // Replaces the whole of Config but applies nothing; a test has to call ApplyToolbarSettings
  // afterwards.
  void Configure(const std::map<std::string, std::string>& settings) {
    std::string text;
    for (auto& [k, v] : settings) text += k + "=" + v + "\r\n";
    form->Config->SetText(text);
  }
  // Finds a button by its component name; the result is null when there is no such button, so only
  // 1 to 12 may be passed.
  TTeButton* Button(int i) { return dynamic_cast<TTeButton*>(form->FindComponent("Boton" + std::to_string(i))); }

  TForm_Main* form = nullptr;
};

using vcltest::Box;
using vcltest::BoxOf;

}  // namespace

// The resource's layout is what later tests fall back on: a toolbar of 60 + 2 * 5 = 70 and a
// browser with the remaining 446 - 70 = 376. Button 3 starts at 5 + 60 * 2 = 125.
TEST_F(MainWindow, FormResource) {
  EXPECT_EQ(form->Caption(), "Lumivex 3.0");
  EXPECT_EQ(form->ClientWidth(), 688);
  EXPECT_EQ(form->ClientHeight(), 446);
  EXPECT_EQ(form->ListaIconos->Count(), 89);
  EXPECT_EQ(form->TemaList->ThemeName(0), "Luna blue");
  EXPECT_EQ(form->TemaLink->ThemeIndex(), 0);
  EXPECT_EQ(BoxOf(form->PanelToolbar), (Box{0, 0, 688, 70}));
  EXPECT_FALSE(form->pBanner->Visible());
  EXPECT_EQ(BoxOf(form->Browser), (Box{0, 70, 688, 376}));
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(BoxOf(Button(i)), (Box{5 + 60 * (i - 1), 5, 60, 60})) << i;
    EXPECT_EQ(Button(i)->GlyphIndex(), i - 1);
  }
  EXPECT_TRUE(form->Config->Count() == 0 && form->PageList->Count() == 0);
}

TEST_F(MainWindow, ButtonsKeepTheirPlacesByNumberOnEverySide) {
  // With 40x30 buttons and a margin of 5 on both sides, the toolbar is 30 + 10 = 40 high or 40 +
  // 10 = 50 wide. Button 3 keeps the third place although 1 and 2 are hidden: 5 + 2 * 40 = 85
  // across, 5 + 2 * 30 = 65 down. The browser gets what is left, 446 - 40 - 70 = 336 high or 688 -
  // 50 = 638 wide.
  struct Case {
    const char* placement;
    Box toolbar, button3, banner, browser;
  } cases[] = {
      {"0", {0, 0, 688, 40}, {85, 5, 40, 30}, {0, 40, 688, 70}, {0, 110, 688, 336}},
      {"1", {0, 406, 688, 40}, {85, 5, 40, 30}, {0, 0, 688, 70}, {0, 70, 688, 336}},
      {"2", {0, 70, 50, 376}, {5, 65, 40, 30}, {0, 0, 688, 70}, {50, 70, 638, 376}},
      {"3", {638, 70, 50, 376}, {5, 65, 40, 30}, {0, 0, 688, 70}, {0, 70, 638, 376}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    // A new form for each side, so the alignment left by the case before cannot influence the
    // layout.
    TearDown();
    SetUp();
    auto s = BaseSettings();
    s["BUTTON1"] = "false|1|0|One";
    s["BUTTON2"] = "false|2|1|Two";
    s["TOOLBARSIZE"] = "40x30";
    s["TOOLBARPLACEMENT"] = c.placement;
    s["BANNERSVISIBLE"] = "true";
    Configure(s);
    form->ApplyToolbarSettings();
    EXPECT_EQ(BoxOf(form->PanelToolbar), c.toolbar);
    EXPECT_EQ(BoxOf(Button(3)), c.button3);
    EXPECT_FALSE(Button(1)->Visible());
    EXPECT_EQ(BoxOf(form->pBanner), c.banner);
    EXPECT_EQ(BoxOf(form->Browser), c.browser);
  }
}

TEST_F(MainWindow, OtherPlacementNumbersLeaveTheToolbarAtTheTop) {
  // Both are valid integers, so no error is raised, but neither stands for a side.
  for (const char* placement : {"4", "-1"}) {
    auto s = BaseSettings();
    s["TOOLBARPLACEMENT"] = placement;
    Configure(s);
    form->ApplyToolbarSettings();
    EXPECT_EQ(form->PanelToolbar->Align(), alTop) << placement;
    EXPECT_EQ(BoxOf(form->PanelToolbar), (Box{0, 0, 688, 70}));
  }
}

TEST_F(MainWindow, ButtonsTakeTagGlyphCaptionHintAndColourAsTheSwitchesSay) {
  // The three switches stand for the toolbar, the glyphs and the captions. With captions off the
  // hint is empty as well; with glyphs off the index is -1 and the empty glyph field does no harm.
  struct Case {
    const char* visible;
    const char* button4;
    bool toolbarShown;
    int glyph;
    const char16_t* caption;
    const char* hint;
  } cases[] = {
      {"false|true|true", "true|7|9|Info", false, 7, u"Info", "Info"},
      {"true|false|true", "true||9|Info", true, -1, u"Info", "Info"},  // glyphs off: field 2 never read
      {"true|true|false", "true|7|9|Info", true, 7, u"", ""},
      {"true|true|true", "true|7|9|", true, 7, u"", ""},
      {"true|true|true", "true|7|9|Caf\xc3\xa9", true, 7, u"Caf\u00e9", "Caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.visible) + " " + c.button4);
    auto s = BaseSettings();
    s["TOOLBARVISIBLE"] = c.visible;
    s["BUTTON4"] = c.button4;
    // The colour is written with blue in the highest byte, so $0000FF is red, as the check against
    // clRed shows.
    s["TOOLBARCOLORTEXT"] = "$0000FF";
    Configure(s);
    form->ApplyToolbarSettings();
    EXPECT_EQ(form->PanelToolbar->Visible(), c.toolbarShown);
    TTeButton* b = Button(4);
    // The third field of the button, which is taken over whatever the switches say.
    EXPECT_EQ(b->Tag, 9);
    EXPECT_EQ(b->GlyphIndex(), c.glyph);
    // The caption is compared as UTF-16 and the hint as the configuration's bytes, so the two
    // bytes C3 A9 are one character here and stay two in the hint.
    EXPECT_EQ(b->Caption(), c.caption);
    EXPECT_EQ(b->Hint(), c.hint);
    EXPECT_EQ(b->FontOptions.FontColor(), clRed);
    EXPECT_EQ(form->PanelToolbar->Color(), clSilver);
  }
}

TEST_F(MainWindow, AConversionErrorStopsTheLayoutWithCursorAndDrawingRestored) {
  // The form is shared by the rows. A row that gets past the buttons gives button 6 its tag 5, so
  // the BUTTON5 rows must stay ahead of such rows.
  struct Case {
    const char* key;
    const char* value;
    const char* message;
  } cases[] = {
      {"TOOLBARCOLORBACK", "", "'' is not a valid integer value"},
      {"TOOLBARCOLORBACK", "red", "'red' is not a valid integer value"},
      {"TOOLBARPLACEMENT", "top", "'top' is not a valid integer value"},
      {"BUTTON5", "true|4", "'' is not a valid integer value"},  // the action field is always read
      {"BUTTON5", "true|x|4|Five", "'x' is not a valid integer value"},
      {"TOOLBARSIZE", "40X30", "'40X30' is not a valid integer value"},
      {"TOOLBARSIZE", "40x", "'' is not a valid integer value"},
      {"TOOLBARCOLORTEXT", "", "'' is not a valid integer value"},
      {"BANNERSCOLOR", "", "'' is not a valid integer value"},  // read even with the banner hidden
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    auto s = BaseSettings();
    // 13 differs from the 3 that the base settings give button 4, so finding it later proves that
    // this configuration was applied up to there.
    s["BUTTON4"] = "true|3|13|Back";
    s[c.key] = c.value;
    Configure(s);
    // Caught by hand because the message is compared too. It has no full stop, unlike the text in
    // the box that start-up's errors produce.
    try {
      form->ApplyToolbarSettings();
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // The busy cursor and the suspended drawing must be undone on the way out of an exception too,
    // or the window would stay frozen.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_TRUE(form->Handle()->updatesEnabled());
    if (std::string(c.key) == "BUTTON5") {
      EXPECT_EQ(Button(4)->Tag, 13);  // what was set before stays
      EXPECT_TRUE(Button(5)->Visible());
      // Button 6 would have tag 5 if the loop had gone on after the error in button 5.
      EXPECT_NE(Button(6)->Tag, 5);
    }
  }
}

TEST_F(MainWindow, BannerPictureIsWrittenToTheTempFolderUnderItsFileNameAndShown) {
  struct Case {
    const char* selected;
    // Both names end in "top.png" and so share one file in TEMP; the second case must overwrite
    // the copy of the first.
    QColor colour;
  } cases[] = {{"images/top.png", kRed}, {"top.png", kBlue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    auto s = BaseSettings();
    s["BANNERSVISIBLE"] = "true";
    s["BANNERSSELECTED"] = c.selected;
    Configure(s);
    form->ApplyToolbarSettings();
    EXPECT_EQ(testsupport::ReadFile(form->TempDir + "top.png"), Png(100, 30, c.colour));
    EXPECT_TRUE(form->pBanner->Visible());
    EXPECT_EQ(form->iBanner->Hint(), "Visit us");
    EXPECT_EQ(form->iBanner->Widget()->toolTip(), "Visit us");
    EXPECT_EQ(form->iBanner->Cursor(), crHandPoint);
    // The panel is 688x70, so its centre is 344, 35. The 100x30 picture covers about 294 to 394
    // across and 20 to 50 down; 344 - 52 = 292 and 35 - 17 = 18 lie just outside it.
    QImage shot = form->pBanner->Widget()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(688, 70));
    EXPECT_EQ(shot.pixelColor(344, 35), c.colour);       // the picture, centred
    EXPECT_EQ(shot.pixelColor(344 - 52, 35), kYellow);  // the banner colour around it
    EXPECT_EQ(shot.pixelColor(344, 35 - 17), kYellow);
  }
}

TEST_F(MainWindow, BannerMissingFromThePackageGivesAnEmptyFileAndThePicturesError) {
  auto s = BaseSettings();
  s["BANNERSVISIBLE"] = "true";
  s["BANNERSSELECTED"] = "pictures/missing.png";  // not in the package: an empty file
  Configure(s);
  // The error comes from loading the picture, after the copy has been written, which is why the
  // empty file is still there to be checked.
  EXPECT_THROW(form->ApplyToolbarSettings(), EInvalidGraphic);
  EXPECT_TRUE(fs::exists(form->TempDir + "missing.png"));
  EXPECT_EQ(fs::file_size(form->TempDir + "missing.png"), 0u);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindow, NoBannerValueNamesAFileOutsideTheTempFolder) {
  // TempDir ends with a separator, so parent_path merely drops that and yields the TEMP folder
  // itself.
  fs::path temp = fs::path(form->TempDir).parent_path();
  auto listing = [&] {
    std::set<std::string> files;
    // The two folders above TEMP, where "../../evil.png" would land if its folder part were kept.
    for (fs::path dir : {temp.parent_path(), temp.parent_path().parent_path()})
      for (auto& e : fs::directory_iterator(dir)) files.insert(e.path().string());
    return files;
  };
  std::set<std::string> before = listing();
  // Names whose last part is empty, "." or ".." cannot be created as a file. The others lose their
  // folders, and since the package lacks them, an empty file appears in TEMP and then fails as a
  // picture.
  struct Case {
    const char* selected;
    const char* written;  // the file in the TEMP folder, or "" for the file-creation error
  } cases[] = {
      {"", ""},
      {"..", ""},
      {"images/..", ""},
      {"images/.", ""},
      {"../../evil.png", "evil.png"},
      {"..\\..\\evil.png", "..\\..\\evil.png"},  // the backslash is no separator on this machine
      {"/tmp/evil.png", "evil.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    auto s = BaseSettings();
    s["BANNERSVISIBLE"] = "true";
    s["BANNERSSELECTED"] = c.selected;
    Configure(s);
    if (!*c.written) {
      EXPECT_THROW(form->ApplyToolbarSettings(), EFCreateError);
    } else {
      EXPECT_THROW(form->ApplyToolbarSettings(), EInvalidGraphic);  // the package lacks them
      EXPECT_TRUE(fs::is_regular_file(form->TempDir + c.written));
    }
    EXPECT_TRUE(form->Handle()->updatesEnabled());
  }
  // Compared once after the loop, so a stray file from any of the cases would show.
  EXPECT_EQ(listing(), before);
}

TEST_F(MainWindow, ThemeFileFromThePackageColoursTheTitleBarAndButtons) {
  Configure(BaseSettings());
  form->ApplyToolbarSettings();
  form->Show();
  // Grabs the window anew at each call, so the same points can be compared before and after the
  // theme changes.
  auto pixel = [&](QPoint p) { return form->Handle()->grab().toImage().pixelColor(p); };
  // The frame is 4 wide and the title bar lies below it. The button's point adds the toolbar's
  // margin of 5, then 2 across and 30 down, half the height of a 60 high button.
  const QPoint title(300, 4 + 2), buttonFace(4 + 5 + 2, 4 + TeTitleBar::kHeight + 5 + 30);
  QColor luna = pixel(title);
  EXPECT_GT(luna.blue(), 150);  // "Luna blue"
  EXPECT_LT(luna.red(), 100);

  // What start-up does with INTERFACETHEME: a TEMP copy, loaded, then deleted.
  TMemoryStream stream;
  ASSERT_TRUE(ExtractFile(Application->ExeName(), "theme.qss", &stream));
  stream.SetPosition(0);
  stream.SaveToFile(form->TempDir + "theme.qss");
  form->TemaLink->ThemeIndex = -1;
  form->TemaLink->ThemeFile = form->TempDir + "theme.qss";
  form->Repaint();
  // Removed before the pixels are read, so the colours below must come from the theme already
  // loaded.
  fs::remove(form->TempDir + "theme.qss");
  EXPECT_EQ(pixel(title), kBlue);
  EXPECT_EQ(pixel(buttonFace), kGreen);
}

TEST_F(MainWindow, WholeWindowWithCaptionedGlyphButtonsAndABanner) {
  auto s = BaseSettings();
  s["BANNERSVISIBLE"] = "true";
  s["TOOLBARCOLORBACK"] = "$00F0E0D0";
  const char* captions[] = {"Back", "Next", "Home", "Reload", "Print", "Zoom",
                            "Stop", "Find", "Info", "Minimize", "Close", "Print..."};
  // Also used as the action numbers. 8 is left out, so from the ninth button on the glyph is no
  // longer the button's number less one.
  const int glyphs[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12};
  for (int i = 1; i <= 12; ++i)
    s["BUTTON" + std::to_string(i)] = "true|" + std::to_string(glyphs[i - 1]) + "|" +
                                      std::to_string(glyphs[i - 1]) + "|" + captions[i - 1];
  s["TOOLBARSIZE"] = "56x56";
  Configure(s);
  form->Caption = "My Book 1.0";
  form->ApplyToolbarSettings();
  form->Show();
  QImage shot = form->Handle()->grab().toImage();
  // The frame adds 4 on each side, 8 in both directions, and the title bar adds to the height.
  EXPECT_EQ(shot.size(), QSize(688 + 8, 446 + 8 + TeTitleBar::kHeight));
  // Saved for looking at by eye; no check reads it back.
  shot.save(QString::fromStdString(std::string(BUILD_DIR) + "/uMain_window.png"));
  // The glyph of button 1 (the blue "previous" arrow) is drawn inside the button.
  const int top = 4 + TeTitleBar::kHeight;
  bool arrow = false;
  // Button 1 begins after the margin of 5 and is 56 wide and high, so it ends before 61.
  for (int y = top + 5; y < top + 61; ++y)
    for (int x = 4 + 5; x < 4 + 61; ++x) {
      QColor c = shot.pixelColor(x, y);
      // The toolbar's own light blue has a red part of D0, far above 80, so the background cannot
      // pass for the arrow.
      arrow |= c.blue() > 150 && c.red() < 80 && c.green() < 130;
    }
  EXPECT_TRUE(arrow);
  // The toolbar is 56 + 10 = 66 high; the banner below it is 70 high, with its centre 35 further
  // down.
  EXPECT_EQ(shot.pixelColor(4 + 344, top + 66 + 35), kRed);  // the banner's picture
}
