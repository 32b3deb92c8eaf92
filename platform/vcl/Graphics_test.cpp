/*
 * Checks colour conversion, picture loading and its errors, the picture control and the cutting of
 * a strip into glyphs. Most pictures are painted in code, saved to the test's folder and loaded
 * back, so sizes and pixels are known beforehand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>

#include "platform/testsupport/testsupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

TEST(Colors, MapToScreenColours) {
  // Expected system colours come from the running palette, so the test does not depend on a theme.
  QPalette pal = QApplication::palette();
  struct Case {
    TColor color;
    QColor expected;
  } cases[] = {
      {clRed, QColor(255, 0, 0)},
      {clBlue, QColor(0, 0, 255)},
      {0x00336699, QColor(0x99, 0x66, 0x33)},
      {clBtnFace, pal.color(QPalette::Button)},
      {clWindowText, pal.color(QPalette::Text)},
      {clHighlight, pal.color(QPalette::Highlight)},
      {clNone, QColor(Qt::transparent)},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorToQColor(c.color), c.expected) << std::hex << c.color;
  // Kept out of the table because what counts is that the colour is invalid, not its value.
  EXPECT_FALSE(ColorToQColor(clDefault).isValid());
  // The shifts bind tighter than "|", so green lands in bits 8 to 15 and blue in bits 16 to 23.
  EXPECT_EQ(ColorToRGB(clBtnFace), pal.color(QPalette::Button).red() | pal.color(QPalette::Button).green() << 8 |
                                       pal.color(QPalette::Button).blue() << 16);
}

TEST(Picture, FormatComesFromTheExtension) {
  std::string dir = testsupport::TestDir() + "/";
  // Unequal sides, so that a swapped width and height would show.
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(QColor(0, 200, 0));
  struct Case {
    const char* file;
    const char* format;
  } cases[] = {{"a.png", "PNG"}, {"b.JPG", "JPEG"}, {"c.jpeg", "JPEG"}, {"e.bmp", "BMP"}};
  // "b.JPG" loads only because the extension is put in lower case before it is compared.
  for (const Case& c : cases) {
    ASSERT_TRUE(img.save(QString::fromStdString(dir + c.file), c.format)) << c.file;
    TPicture pic;
    pic.LoadFromFile(dir + c.file);
    // The loop checks sizes alone: JPEG is lossy and need not keep the exact green.
    EXPECT_EQ(pic.Width(), 6) << c.file;
    EXPECT_EQ(pic.Height(), 4) << c.file;
  }
  TPicture gif;  // Qt writes no GIF: a fixture
  gif.LoadFromFile(TESTDATA_DIR "/green.gif");
  EXPECT_EQ(gif.Width(), 6);
  EXPECT_EQ(gif.Image().pixelColor(1, 1), QColor(0, 200, 0));
  // A PNG named .gif is read as a GIF, and is no valid GIF.
  ASSERT_TRUE(img.save(QString::fromStdString(dir + "png.gif"), "PNG"));
  TPicture pic;
  EXPECT_THROW(pic.LoadFromFile(dir + "png.gif"), EInvalidGraphic);
}

TEST(Picture, Errors) {
  std::string dir = testsupport::TestDir() + "/";
  testsupport::WriteFile(dir + "empty.gif", "");
  testsupport::WriteFile(dir + "x.txt", "text");
  TPicture pic;
  try {
    pic.LoadFromFile(dir + "x.txt");
    // Reached only when the load throws nothing.
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.txt)");
  }
  // Neither this file nor "missing.png" is created here, yet the errors differ: the extension is
  // judged before the file is opened.
  EXPECT_THROW(pic.LoadFromFile(dir + "noextension"), EInvalidGraphic);
  // This one opens, and fails only when decoded.
  EXPECT_THROW(pic.LoadFromFile(dir + "empty.gif"), EInvalidGraphic);
  EXPECT_THROW(pic.LoadFromFile(dir + "missing.png"), EFOpenError);
}

TEST(Image, CentresItsPictureAndClicks) {
  std::string file = testsupport::TestDir() + "/red.png";
  QImage red(10, 6, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(file)));
  TForm form(nullptr);
  // In a client area of 50 by 30, a centred 10 by 6 picture starts at (20, 12) and ends at (29,
  // 17): (25, 15) lies inside it and (2, 2) outside.
  form.ClientWidth = 50;
  form.ClientHeight = 30;
  // The constructor argument makes the form the owner, so the test does not delete the control;
  // Parent is set separately.
  auto* image = new TImage(&form);
  image->Parent = &form;
  image->Align = alClient;
  image->Center = true;
  image->Cursor = crHandPoint;
  image->Picture()->LoadFromFile(file);
  // grab() paints the widget into a pixmap, so the form need not be shown.
  QImage shot = image->Widget()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(25, 15), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(2, 2), QColor(Qt::red));
  EXPECT_EQ(image->Widget()->cursor().shape(), Qt::PointingHandCursor);
}

TEST(ImageList, CutsAStripIntoGlyphs) {
  std::string file = testsupport::TestDir() + "/strip.png";
  // At 24 pixels each, a width of 72 holds three glyphs; the loop below paints columns 24 to 47,
  // the middle one, blue.
  QImage strip(72, 24, QImage::Format_ARGB32);
  strip.fill(Qt::white);
  for (int y = 0; y < 24; ++y)
    for (int x = 24; x < 48; ++x) strip.setPixelColor(x, y, Qt::blue);
  ASSERT_TRUE(strip.save(QString::fromStdString(file)));
  TImageList list(nullptr);
  list.Width = 24;
  list.Height = 24;
  EXPECT_EQ(list.AddStrip(file), 3);
  EXPECT_EQ(list.Count(), 3);
  // Pixel (5, 5) of glyph 1 is (29, 5) in the strip, inside the blue part.
  EXPECT_EQ(list.Glyph(1).toImage().pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(list.Glyph(0).toImage().pixelColor(5, 5), QColor(Qt::white));
  // Three glyphs have indices 0 to 2, so 3 is the first one past the end.
  EXPECT_TRUE(list.Glyph(3).isNull());
  EXPECT_TRUE(list.Glyph(-1).isNull());
  // A file that is not there adds no glyphs and raises no error.
  EXPECT_EQ(list.AddStrip(file + ".missing"), 0);
}
