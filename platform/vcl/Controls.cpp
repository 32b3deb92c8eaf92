/*
 * Ties component lifetime and child layout to Qt widgets. Ownership and parenthood are separate
 * links: an owner destroys its components, while a parent only places its controls. Property
 * writes end in setters that change the widget and, where place, size or visibility is concerned,
 * ask the parent to lay out its children again. That layout passes down to child containers whose
 * size changed. Event handlers run behind a wrapper that turns their exceptions into an error box.
 */
#include "Controls.h"

#include <QCursor>
#include <QFont>
#include <QWidget>

#include <algorithm>

#include "Forms.h"
#include "SysUtils.h"
#include "platform/win/codepage.h"

namespace {

// Cursor values without a case of their own, crArrow among them, get the plain arrow.
Qt::CursorShape ShapeOf(TCursor c) {
  switch (c) {
    case crHourGlass: return Qt::WaitCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_) owner_->components_.push_back(this);
}

// Owned components go first, while this object's list still exists for them to leave. Leaving the
// owner's list afterwards keeps the owner from deleting this object a second time.
TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) delete components_.back();  // each removes itself
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const {
  // Unnamed components have an empty Name, so without this test an empty search would find the
  // first of them.
  if (AName.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->Name, AName)) return c;
  return nullptr;
}

// The accessors look at widget_ only when called, so it may be initialised after them. Once the
// widget is gone, reads give an empty name or 0 and writes do nothing. Each write changes a copy
// of the current font, which keeps its other attributes.
TFont::TFont(QWidget* widget)
    : Name([this] { return widget_ ? win::QStringToAnsi(widget_->font().family()) : AnsiString(); },
           [this](const AnsiString& n) {
             if (!widget_) return;
             QFont f = widget_->font();
             f.setFamily(win::AnsiToQString(n));
             widget_->setFont(f);
           }),
      Size([this] { return widget_ ? widget_->font().pointSize() : 0; },
           [this](int points) {
             if (!widget_ || points <= 0) return;
             QFont f = widget_->font();
             f.setPointSize(points);
             widget_->setFont(f);
           }),
      widget_(widget) {}

// Left, Top, Width and Height each replace one value and pass the other three on unchanged to
// SetBounds, which is virtual, so an override sees these writes too. Font is the public pointer;
// font_ takes over its ownership.
TControl::TControl(TComponent* AOwner, QWidget* widget)
    : TComponent(AOwner),
      Parent([this] { return parent_; }, [this](TWinControl* p) { SetParent(p); }),
      Align([this] { return align_; }, [this](TAlign a) { SetAlign(a); }),
      Visible([this] { return visible_; }, [this](bool v) { SetVisible(v); }),
      Left([this] { return widget_->x(); },
           [this](int v) { SetBounds(v, widget_->y(), widget_->width(), widget_->height()); }),
      Top([this] { return widget_->y(); },
          [this](int v) { SetBounds(widget_->x(), v, widget_->width(), widget_->height()); }),
      Width([this] { return widget_->width(); },
            [this](int v) { SetBounds(widget_->x(), widget_->y(), v, widget_->height()); }),
      Height([this] { return widget_->height(); },
             [this](int v) { SetBounds(widget_->x(), widget_->y(), widget_->width(), v); }),
      Color([this] { return color_; },
            [this](TColor c) {
              color_ = c;
              ColorChanged();
              widget_->update();
            }),
      Hint([this] { return hint_; },
           [this](const AnsiString& h) {
             hint_ = h;
             UpdateToolTip();
           }),
      ShowHint([this] { return showHint_; },
               [this](bool s) {
                 showHint_ = s;
                 UpdateToolTip();
               }),
      Cursor([this] { return cursor_; },
             [this](TCursor c) {
               cursor_ = c;
               // Unsetting lets the widget show its parent widget's cursor again; an arrow set
               // here would hide it.
               if (c == crDefault) widget_->unsetCursor();
               else widget_->setCursor(ShapeOf(c));
             }),
      Font(new TFont(widget)),
      widget_(widget),
      font_(Font) {}

// The widget goes last, after the owned controls that may sit on it. If Qt has already deleted it
// along with a parent widget, the QPointer is null and the delete does nothing.
TControl::~TControl() {
  DestroyComponents();
  if (parent_) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  delete widget_.data();
}

// The old parent closes the gap before the new one makes room. Qt hides a widget when its parent
// changes, so the remembered visibility has to be applied again.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    parent_->Realign();
  }
  parent_ = parent;
  widget_->setParent(parent ? parent->ClientWidget() : nullptr);
  if (parent) {
    parent->controls_.push_back(this);
    widget_->setVisible(visible_);
    parent->Realign();
  }
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  RequestAlign();
}

// Showing a widget without a parent would open it as a window of its own. The wish is only stored
// then, and SetParent applies it later.
void TControl::SetVisible(bool visible) {
  visible_ = visible;
  if (parent_) {
    widget_->setVisible(visible);
    RequestAlign();
  } else if (!visible) {
    widget_->hide();
  }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  QSize old = widget_->size();
  widget_->setGeometry(ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0));
  // A hidden widget hears of its new size only when shown: realign its children now.
  if (auto* wc = dynamic_cast<TWinControl*>(this); wc && widget_->size() != old) wc->Realign();
  // The parent has the last word: on an aligned control, a new Top or Left serves mainly to choose
  // its turn among its neighbours.
  RequestAlign();
}

void TControl::RequestAlign() {
  if (parent_) parent_->Realign(this);
}

void TControl::UpdateToolTip() {
  widget_->setToolTip(showHint_ ? win::AnsiToQString(hint_) : QString());
}

void TControl::Repaint() { widget_->repaint(); }

void TControl::Click() {
  if (OnClick) DispatchEvent([&] { OnClick(this); });
}

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {}

// Owned controls must die here, not in the base destructor, because those placed on this control
// erase themselves from controls_, which is gone by then. Children owned elsewhere live on and
// forget their parent.
TWinControl::~TWinControl() {
  DestroyComponents();
  for (TControl* c : controls_) c->parent_ = nullptr;
  controls_.clear();
}

// r is the room still free, and each placed control cuts its strip from it. In a height of 300,
// tops of 70 and 50 and a bottom of 20 leave 120 to 279, a height of 160. Controls with alNone
// keep their place. A call arriving during the layout is dropped.
void TWinControl::Realign(TControl* moved) {
  if (aligning_) return;
  aligning_ = true;
  QRect r = ClientWidget()->rect();
  for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->align_ == kind && c->visible_) list.push_back(c);
    // Each kind in the order of the controls' places; at an equal place the control just
    // moved goes first, the others keep their creation order.
    auto key = [kind](TControl* c) {
      QRect g = c->widget_->geometry();
      switch (kind) {
        case alTop: return g.top();
        // Negated so that the lowest edge sorts first: edges at 300 and 280 give -300 and -280.
        case alBottom: return -(g.top() + g.height());
        case alLeft: return g.left();
        case alRight: return -(g.left() + g.width());
        default: return 0;
      }
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](TControl* a, TControl* b) {
                       int ka = key(a), kb = key(b);
                       // The test on b keeps the order strict, as the sort requires: a control
                       // never precedes itself.
                       return ka < kb || (ka == kb && a == moved && b != moved);
                     });
    for (TControl* c : list) {
      QWidget* w = c->widget_;
      QSize old = w->size();
      switch (kind) {
        case alTop:
          w->setGeometry(r.left(), r.top(), std::max(r.width(), 0), w->height());
          // The height is read back after setGeometry, as the widget's size limits may have
          // changed it.
          r.setTop(r.top() + w->height());
          break;
        case alBottom:
          // QRect's bottom is top + height - 1, hence the + 1: with bottom 299, a height of 20
          // starts at 280.
          w->setGeometry(r.left(), r.bottom() + 1 - w->height(), std::max(r.width(), 0), w->height());
          r.setBottom(r.bottom() - w->height());
          break;
        case alLeft:
          w->setGeometry(r.left(), r.top(), w->width(), std::max(r.height(), 0));
          r.setLeft(r.left() + w->width());
          break;
        case alRight:
          w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), std::max(r.height(), 0));
          r.setRight(r.right() - w->width());
          break;
        default:
          w->setGeometry(r.left(), r.top(), std::max(r.width(), 0), std::max(r.height(), 0));
          break;
      }
      // A mere move needs no new layout inside, since children are placed relative to their
      // parent.
      if (auto* wc = dynamic_cast<TWinControl*>(c); wc && w->size() != old) wc->Realign();
    }
  }
  aligning_ = false;
}

// Exception is caught first and shown as it is; other standard exceptions are wrapped with their
// what() text. Anything else thrown passes on to the caller.
void DispatchEvent(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const Exception& e) {
    Application->ShowException(e);
  } catch (const std::exception& e) {
    Application->ShowException(Exception(e.what()));
  }
}
