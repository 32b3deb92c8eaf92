/*
 * Cuts picture strips into glyphs of one size and hands them out by index; each strip's glyphs
 * follow those already stored.
 */
#include "ImgList.h"

#include <QPixmap>

#include "platform/win/codepage.h"

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}
TImageList::~TImageList() = default;

int TImageList::AddStrip(const AnsiString& path) {
  QPixmap strip(win::AnsiToQString(path));
  if (strip.isNull() || Width <= 0 || Height <= 0) return 0;
  // Whole pieces only: a strip 40 wide with Width 16 gives 2 glyphs.
  int n = strip.width() / Width;
  for (int i = 0; i < n; ++i)
    images_.push_back(std::make_unique<QPixmap>(strip.copy(i * Width, 0, Width, Height)));
  return n;
}

QPixmap TImageList::Glyph(int index) const {
  if (index < 0 || index >= Count()) return QPixmap();
  return *images_[index];
}
