// The class library's panel and picture controls.
#pragma once

#include <memory>

#include "Controls.h"
#include "Graphics.h"

class VclContainer;
class VclImage;

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A panel: a container control filled with its colour, with an outer bevel.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner);
  TProperty<TBevelCut> BevelOuter;

 protected:
  void ColorChanged() override;

 private:
  VclContainer* box_;
  TBevelCut bevel_ = bvRaised;
};

// A picture control; Center puts the picture in the middle of the control.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* Picture() const { return picture_.get(); }
  TProperty<bool> Center;

 private:
  VclImage* view_;
  std::unique_ptr<TPicture> picture_;
};
