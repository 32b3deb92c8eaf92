// The layer's own widgets behind the class library's controls. Their class names are the
// type selectors of theme style sheets.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

// The widget of a panel, and the client area of a form: fills itself with its colour,
// draws its bevel, and tells its control when its size changed so the children realign.
class VclContainer : public QWidget {
  Q_OBJECT
 public:
  explicit VclContainer(QWidget* parent = nullptr);
  QColor fill;
  int bevel = 0;  // 0 none, 1 raised, 2 lowered
  std::function<void()> onResize;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
};

// The widget of a picture control: shows its picture at the top left or centred.
class VclImage : public QWidget {
  Q_OBJECT
 public:
  explicit VclImage(QWidget* parent = nullptr);
  QImage image;
  bool center = false;
  std::function<void()> onClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  bool pressed_ = false;
};

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

class QMenu;

// True where a style sheet is in force for w (its own, an ancestor's or the application's).
bool StyleSheetActive(const QWidget* w);

// A button of the skinned title bar: the system menu, minimise, maximise or restore, close.
class TeTitleButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum Kind { SystemMenu, Minimize, Maximize, Close };
  TeTitleButton(Kind kind, QWidget* parent);
  Kind kind;
  bool restore = false;  // the maximise button shows "restore" while maximised
  QSize sizeHint() const override { return {22, 20}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The skinned title bar: caption and title-bar buttons; dragging it moves the window.
class TeTitleBar : public QWidget {
  Q_OBJECT
 public:
  explicit TeTitleBar(QWidget* parent);
  QLabel* caption;
  TeTitleButton* systemMenu;
  TeTitleButton* minimize;
  TeTitleButton* maximize;
  TeTitleButton* close;
  std::function<void()> onToggleMaximize;  // maximise button and double click
  std::function<void()> onMinimize;
  std::function<void()> onClose;
  std::function<void()> onSystemMenu;
  static constexpr int kHeight = 26;
  void placeChildren();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  bool dragging_ = false;
  QPoint dragOffset_;
};

// The top-level window of a form: an optional skinned frame (border and title bar) around
// the client area.
class TeWindow : public QWidget {
  Q_OBJECT
 public:
  TeWindow();
  VclContainer* client;
  TeTitleBar* titleBar;
  int border = 0;
  bool sizeable = false;
  // Frame of the skinned form: none, or a border with the title bar.
  void setFrame(bool skinned, bool titleBar, int border);
  QSize nonClientSize() const;
  // Places the title bar and the client area; a hidden window hears of no resize itself.
  void layoutFrame();
  std::function<void()> onCloseRequest;             // close box, Alt+F4, the window manager
  std::function<bool(QKeyEvent*)> onKey;            // answers whether it used the key
  std::function<void()> onStateChange;
  // A window message posted to the window (win::MessageEvent): number, wParam, lParam.
  std::function<void(unsigned, std::uintptr_t, std::intptr_t)> onMessage;

 protected:
  bool event(QEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void changeEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  Qt::Edges edgesAt(QPoint p) const;
  Qt::Edges resizing_;
  QRect startGeometry_;
  QPoint startPos_;
};

// The skinned push button: glyph above its caption.
class TeButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TeButton(QWidget* parent = nullptr);
  QPixmap glyph;
  QColor captionColor;  // invalid: the style's button text colour

 protected:
  void paintEvent(QPaintEvent*) override;
};

class TeEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;
};

class TeLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
};
