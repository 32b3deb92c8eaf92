// The class library's image list: glyphs of one size, selected by index.
#pragma once

#include <memory>
#include <vector>

#include "Controls.h"

class QPixmap;

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner);
  ~TImageList() override;
  int Width = 16;
  int Height = 16;
  int Count() const { return int(images_.size()); }
  // Appends the glyphs of a picture strip (a file, or a resource path such as
  // ":/viewer/glyphs.png"), cut left to right into Width by Height pieces; answers how
  // many were added (none when the picture cannot be read).
  int AddStrip(const AnsiString& path);
  // The glyph of that index; a null picture outside 0 to Count() - 1.
  QPixmap Glyph(int index) const;

 private:
  std::vector<std::unique_ptr<QPixmap>> images_;
};
