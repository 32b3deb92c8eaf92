// The class library's component and control classes: ownership and lookup by name,
// properties, alignment inside a parent, visibility, hints, cursors and click events.
#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "Graphics.h"
#include "System.h"

// A property: reads and writes go through the owner's accessors, as the class library's do.
template <class T>
class TProperty {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(const T&)>;
  TProperty(Getter get, Setter set) : get_(std::move(get)), set_(std::move(set)) {}
  TProperty(const TProperty&) = delete;
  TProperty& operator=(const T& value) {
    set_(value);
    return *this;
  }
  TProperty& operator=(const TProperty& other) {
    set_(other.get_());
    return *this;
  }
  operator T() const { return get_(); }
  T operator()() const { return get_(); }

 private:
  Getter get_;
  Setter set_;
};

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Owns the components created with it as owner and destroys them with itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  // The owned component of that name, letter case ignored; null when none.
  TComponent* FindComponent(const AnsiString& AName) const;
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int i) const { return components_.at(i); }

  AnsiString Name;
  int Tag = 0;

 protected:
  // Destroys the owned components, the last created first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHandPoint = -21;

class TWinControl;

// The font of a control's texts: family name and size in points. A form's font is the font
// of the controls on it that set none of their own.
class TFont {
 public:
  explicit TFont(QWidget* widget);
  TProperty<AnsiString> Name;
  TProperty<int> Size;

 private:
  QPointer<QWidget> widget_;
};

// A visible control: one widget, placed by its parent's alignment rules.
class TControl : public TComponent {
 public:
  ~TControl() override;

  TProperty<TWinControl*> Parent;
  TProperty<TAlign> Align;
  TProperty<bool> Visible;
  TProperty<int> Left;
  TProperty<int> Top;
  TProperty<int> Width;
  TProperty<int> Height;
  TProperty<TColor> Color;
  TProperty<AnsiString> Hint;
  TProperty<bool> ShowHint;
  TProperty<TCursor> Cursor;
  TNotifyEvent OnClick;
  TFont* const Font;

  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  void Repaint();
  // Runs OnClick as a click of the user does.
  virtual void Click();

  // The control's widget; the layer's own business.
  QWidget* Widget() const { return widget_; }

 protected:
  // The widget becomes the control's and is destroyed with it.
  TControl(TComponent* AOwner, QWidget* widget);
  virtual void ColorChanged() {}
  void RequestAlign();

 private:
  friend class TWinControl;
  void SetParent(TWinControl* parent);
  void SetAlign(TAlign align);
  void SetVisible(bool visible);
  void UpdateToolTip();

  QPointer<QWidget> widget_;
  std::unique_ptr<TFont> font_;
  TWinControl* parent_ = nullptr;
  TAlign align_ = alNone;
  bool visible_ = true;
  TColor color_ = clBtnFace;
  AnsiString hint_;
  bool showHint_ = false;
  TCursor cursor_ = crDefault;
};

// A control that holds others and aligns them: top ones from the top down, then bottom,
// left and right ones, each kind in the order of their place; the client one fills the rest.
class TWinControl : public TControl {
 public:
  ~TWinControl() override;
  // The window handle: the control's widget.
  QWidget* Handle() const { return Widget(); }
  int ControlCount() const { return int(controls_.size()); }
  TControl* Controls(int i) const { return controls_.at(i); }
  void Realign(TControl* moved = nullptr);

  // The widget that holds the children; the layer's own business.
  virtual QWidget* ClientWidget() const { return Widget(); }

 protected:
  TWinControl(TComponent* AOwner, QWidget* widget);

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
  bool aligning_ = false;
};

// Runs an event handler; an error that leaves it is shown by the application object
// (its default error box) and the program goes on.
void DispatchEvent(const std::function<void()>& handler);
