/*
 * Turns the library's colour numbers into Qt colours and loads picture files. In both colour
 * functions a set top bit means that the low byte is an index into the current palette; otherwise
 * the low three bytes are the colour itself. LoadFromFile chooses the decoder by the extension and
 * replaces the stored image only after a successful decode, so a failed load leaves the old
 * picture and does not call OnChange.
 */
#include "Graphics.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPalette>

#include "SysUtils.h"
#include "platform/win/codepage.h"

namespace {

// The platform palette's stand-in for each system colour index.
QColor SystemColor(int index) {
  // Read anew on each call, so a changed palette counts from the next lookup. Without an
  // application object a default palette serves.
  QPalette pal = qApp ? QApplication::palette() : QPalette();
  switch (index) {
    case 0: return pal.color(QPalette::Button);                          // scroll bar
    case 1: return pal.color(QPalette::Dark);                            // desktop
    case 2: return pal.color(QPalette::Active, QPalette::Highlight);     // active caption
    case 3: return pal.color(QPalette::Mid);                             // inactive caption
    case 4: return pal.color(QPalette::Window);                          // menu
    case 5: return pal.color(QPalette::Base);                            // window
    case 6: return pal.color(QPalette::Shadow);                          // window frame
    case 7: return pal.color(QPalette::WindowText);                      // menu text
    case 8: return pal.color(QPalette::Text);                            // window text
    case 9: return pal.color(QPalette::HighlightedText);                 // caption text
    case 10: return pal.color(QPalette::Window);                         // active border
    case 11: return pal.color(QPalette::Window);                         // inactive border
    case 12: return pal.color(QPalette::Mid);                            // application work space
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);                         // button face
    case 16: return pal.color(QPalette::Mid);                            // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);       // grey text
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Disabled, QPalette::WindowText); // inactive caption text
    case 20: return pal.color(QPalette::Light);                          // button highlight
    case 21: return pal.color(QPalette::Shadow);                         // 3-D dark shadow
    case 22: return pal.color(QPalette::Midlight);                       // 3-D light
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    case 26: return pal.color(QPalette::Link);                           // hot light
    case 27: return pal.color(QPalette::Highlight).lighter(150);         // gradient, active caption
    case 28: return pal.color(QPalette::Mid).lighter(130);               // gradient, inactive caption
    case 29: return pal.color(QPalette::Highlight);                      // menu highlight
    case 30: return pal.color(QPalette::Window);                         // menu bar
    // An index without a case, such as 25 or 31, comes out black.
    default: return QColor(0, 0, 0);
  }
}

}  // namespace

QColor ColorToQColor(TColor color) {
  // The two special values have a clear top bit and must be caught first: below, clNone
  // (0x1FFFFFFF) would turn white and clDefault (0x20000000) black.
  if (color == clNone) return QColor(Qt::transparent);
  if (color == clDefault) return QColor();
  auto u = static_cast<std::uint32_t>(color);
  // clBtnFace is 0x8000000F, so the low byte gives index 15.
  if (u & 0x80000000u) return SystemColor(int(u & 0xFF));
  // Red is the lowest byte: 0x00336699 has red 0x99, green 0x66 and blue 0x33.
  return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

int ColorToRGB(TColor color) {
  auto u = static_cast<std::uint32_t>(color);
  // The special values get no treatment of their own here: the mask makes clNone 0xFFFFFF and
  // clDefault 0.
  if (!(u & 0x80000000u)) return int(u & 0xFFFFFF);
  QColor c = SystemColor(int(u & 0xFF));
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// image_ is never null: before a load it holds an empty image, so Width and Height answer 0.
TPicture::TPicture() : image_(std::make_unique<QImage>()) {}
// Defined here because deleting the image needs the full QImage type, which the header only
// declares.
TPicture::~TPicture() = default;

int TPicture::Width() const { return image_->width(); }
int TPicture::Height() const { return image_->height(); }

void TPicture::LoadFromFile(const std::string& FileName) {
  // A dot before the last slash belongs to a folder: "/tmp/v1.2/cover" has its dot at 7 and its
  // slash at 9, so the extension is empty.
  size_t dot = FileName.find_last_of('.');
  size_t slash = FileName.find_last_of('/');
  AnsiString ext = dot == AnsiString::npos || (slash != AnsiString::npos && dot < slash)
                       ? AnsiString()
                       : LowerCase(FileName.substr(dot + 1));
  const char* format = nullptr;
  const char* kind = nullptr;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") format = "jpeg", kind = "JPEG";
  else if (ext == "gif") format = "gif", kind = "GIF";
  else if (ext == "png") format = "png", kind = "PNG";
  else if (ext == "bmp") format = "bmp", kind = "Bitmap";
  // Thrown before the file is opened, so an unknown extension is reported even for a file that
  // does not exist.
  if (!format) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  QFile file(win::AnsiToQString(FileName));
  if (!file.open(QIODevice::ReadOnly)) throw EFOpenError("Cannot open file " + FileName);
  QImageReader reader(&file, format);
  // Keeps Qt from choosing the decoder by content, so a PNG named .gif fails instead of loading.
  reader.setDecideFormatFromContent(false);
  QImage image = reader.read();
  if (image.isNull()) throw EInvalidGraphic(std::string(kind) + " image is not valid");
  *image_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Called last, since a handler such as TImage's reads the new image through Image().
  if (OnChange) OnChange();
}
