/*
 * Builds a panel and a picture control on Qt widgets: setters store a value and repaint, and
 * widget callbacks lead back into the control to realign, click or show a newly loaded picture.
 */
#include "ExtCtrls.h"

#include <QImage>

#include "widgets_p.h"

TPanel::TPanel(TComponent* AOwner)
    : TWinControl(AOwner, new VclContainer),
      BevelOuter([this] { return bevel_; },
                 [this](TBevelCut b) {
                   bevel_ = b;
                   box_->bevel = b == bvRaised ? 1 : b == bvLowered ? 2 : 0;
                   box_->update();
                 }),
      box_(static_cast<VclContainer*>(Widget())) {
  box_->onResize = [this] { Realign(); };
  // Set by hand to match bevel_'s initial bvRaised, since the BevelOuter setter has not run.
  box_->bevel = 1;
  box_->resize(185, 41);
  ColorChanged();
}

void TPanel::ColorChanged() { box_->fill = ColorToQColor(Color); }

TImage::TImage(TComponent* AOwner)
    : TControl(AOwner, new VclImage),
      Center([this] { return view_->center; },
             [this](bool c) {
               view_->center = c;
               view_->update();
             }),
      view_(static_cast<VclImage*>(Widget())),
      picture_(std::make_unique<TPicture>()) {
  view_->resize(105, 105);
  view_->onClick = [this] { Click(); };
  picture_->OnChange = [this] {
    view_->image = picture_->Image();
    view_->update();
  };
}

TImage::~TImage() = default;
