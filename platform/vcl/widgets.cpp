/*
 * Draws and lays out the widgets of a form and turns mouse, key and window events into calls of
 * the hooks that their owner sets. TeWindow wraps its client area in a border and an optional
 * title bar, and its layout keeps the three in step. Each hook is tested before it is called, so
 * one left empty simply has no listener. The framed widgets and buttons ask StyleSheetActive while
 * painting, to choose between the style sheet's background and the plain one. Moving and resizing
 * are offered to the window system first; the widgets follow the mouse themselves only when it
 * declines.
 */
#include "widgets_p.h"

#include "platform/win/hotkey.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWindow>

// A non-empty sheet anywhere up the parent chain counts, even if no rule in it matches w. For a
// null w only the application's sheet decides.
bool StyleSheetActive(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (!w->styleSheet().isEmpty()) return true;
  return !qApp->styleSheet().isEmpty();
}

namespace {

// The style sheet's background and border of w, with the pressed and hover states.
void DrawStyledBackground(QWidget* w, QPainter& p, bool down) {
  QStyleOption opt;
  opt.initFrom(w);
  // initFrom takes over states such as enabled and hover but cannot know that a button is held, so
  // the pressed state is added here.
  if (down) opt.state |= QStyle::State_Sunken;
  w->style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, w);
}

void DrawNativeButton(QWidget* w, QPainter& p, bool down) {
  QStyleOptionButton opt;
  opt.initFrom(w);
  opt.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
  w->style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, w);
}

}  // namespace

VclContainer::VclContainer(QWidget* parent) : QWidget(parent) {}

void VclContainer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An invalid colour, which is the default, paints nothing and lets the background behind show.
  if (fill.isValid()) p.fillRect(rect(), fill);
  if (bevel) {
    QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
    // Raised means light at the top and left; lowered is the same drawing with the two colours
    // swapped.
    if (bevel == 2) std::swap(light, dark);
    QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
  }
}

void VclContainer::resizeEvent(QResizeEvent*) {
  if (onResize) onResize();
}

VclImage::VclImage(QWidget* parent) : QWidget(parent) {}

void VclImage::paintEvent(QPaintEvent*) {
  if (image.isNull()) return;
  QPainter p(this);
  QPoint at(0, 0);
  // A picture larger than the widget gets a negative offset and is cropped on both sides: width 40
  // with a picture of 100 gives x = -30.
  if (center) at = QPoint((width() - image.width()) / 2, (height() - image.height()) / 2);
  p.drawImage(at, image);
}

void VclImage::mousePressEvent(QMouseEvent* e) { pressed_ = e->button() == Qt::LeftButton; }

void VclImage::mouseReleaseEvent(QMouseEvent* e) {
  // A click needs the left button both pressed and released on the widget; dragging off before the
  // release cancels it. The answer is worked out before pressed_ is cleared, and onClick runs
  // last, with the state already reset.
  bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed_ = false;
  if (click && onClick) onClick();
}

TeTitleButton::TeTitleButton(Kind k, QWidget* parent) : QAbstractButton(parent), kind(k) {
  // Hover makes Qt repaint when the pointer enters or leaves, so the hover look appears. Without a
  // focus policy a click leaves the keyboard focus where it was.
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
}

void TeTitleButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (StyleSheetActive(this)) DrawStyledBackground(this, p, isDown());
  else if (kind != SystemMenu) DrawNativeButton(this, p, isDown());
  QColor fg = palette().color(foregroundRole());
  // A 10 by 10 square in the middle of the button, in which every symbol is drawn. At 22 by 20 the
  // margins are 6 and 5, so it runs from (6, 5) to (16, 15).
  QRectF r = QRectF(rect()).adjusted(width() / 2.0 - 5, height() / 2.0 - 5, -(width() / 2.0 - 5),
                                     -(height() / 2.0 - 5));
  p.setPen(QPen(fg, 2, Qt::SolidLine, Qt::SquareCap));
  switch (kind) {
    case SystemMenu:  // a small window
      p.setPen(QPen(fg, 1.5));
      p.drawRect(r.adjusted(0, 1, 0, -1));
      p.fillRect(QRectF(r.left(), r.top() + 1, r.width(), 3), fg);
      break;
    case Minimize:
      p.drawLine(QPointF(r.left() + 1, r.bottom()), QPointF(r.right() - 1, r.bottom()));
      break;
    case Maximize:
      if (restore) {
        p.setPen(QPen(fg, 1.5));
        p.drawRect(r.adjusted(3, 0, 0, -3));
        // Clears the area of the front window, so the outline of the one behind does not show
        // through it. In a 22 by 20 button the back one spans (9, 5) to (16, 12), the front one
        // (6, 8) to (13, 15).
        p.fillRect(QRectF(r.left(), r.top() + 3, r.width() - 3, r.height() - 3), palette().button());
        p.drawRect(r.adjusted(0, 3, -3, 0));
      } else {
        p.setPen(QPen(fg, 1.5));
        p.drawRect(r);
        p.drawLine(QPointF(r.left(), r.top() + 1), QPointF(r.right(), r.top() + 1));
      }
      break;
    case Close:
      p.drawLine(r.topLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomLeft());
      break;
  }
}

TeTitleBar::TeTitleBar(QWidget* parent) : QWidget(parent) {
  caption = new QLabel(this);
  caption->setObjectName("caption");
  // The mouse passes through the label to the bar, so dragging and double-clicking work on the
  // caption text too.
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont f = caption->font();
  f.setBold(true);
  caption->setFont(f);
  systemMenu = new TeTitleButton(TeTitleButton::SystemMenu, this);
  minimize = new TeTitleButton(TeTitleButton::Minimize, this);
  maximize = new TeTitleButton(TeTitleButton::Maximize, this);
  close = new TeTitleButton(TeTitleButton::Close, this);
  // The four buttons share one class; the object names let a style sheet address each by itself.
  systemMenu->setObjectName("systemMenu");
  minimize->setObjectName("minimize");
  maximize->setObjectName("maximize");
  close->setObjectName("close");
  // The hooks are looked up at the click, not here, so the owner can set or change them after
  // construction.
  connect(systemMenu, &QAbstractButton::clicked, this, [this] { if (onSystemMenu) onSystemMenu(); });
  connect(minimize, &QAbstractButton::clicked, this, [this] { if (onMinimize) onMinimize(); });
  connect(maximize, &QAbstractButton::clicked, this, [this] { if (onToggleMaximize) onToggleMaximize(); });
  connect(close, &QAbstractButton::clicked, this, [this] { if (onClose) onClose(); });
}

// Places the system menu from the left, the other buttons from the right, and gives the caption
// what remains. isVisibleTo tells whether a button would show if the bar did, so the layout is
// right on a hidden bar too. With a bar 200 wide and 26 high, y is 3, the buttons start at 175,
// 151 and 127, and the caption runs from 28 for 95 pixels.
void TeTitleBar::placeChildren() {
  const int bw = 22, bh = 20, y = (height() - bh) / 2;
  int x = 3;
  if (systemMenu->isVisibleTo(this)) {
    systemMenu->setGeometry(x, y, bh, bh);
    x += bh + 3;
  }
  int right = width() - 3;
  // The order runs inwards from the right edge; a hidden button is skipped and leaves no gap.
  for (TeTitleButton* b : {close, maximize, minimize}) {
    if (!b->isVisibleTo(this)) continue;
    right -= bw;
    b->setGeometry(right, y, bw, bh);
    right -= 2;
  }
  caption->setGeometry(x + 2, 0, std::max(right - x - 4, 0), height());
}

void TeTitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (StyleSheetActive(this)) DrawStyledBackground(this, p, false);
  else p.fillRect(rect(), palette().highlight());
}

void TeTitleBar::resizeEvent(QResizeEvent*) { placeChildren(); }

void TeTitleBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  QWidget* w = window();
  if (w->isMaximized()) return;
  // Once the window system takes over the drag, dragging_ must stay false, or both would move the
  // window.
  if (w->windowHandle() && w->windowHandle()->startSystemMove()) return;
  dragging_ = true;  // no window manager to ask: move the window ourselves
  // Measured from the frame's corner because move() places the frame. With the pointer at (500,
  // 300) and the frame at (450, 290) the offset is (50, 10); a pointer at (520, 310) then puts the
  // window at (470, 300).
  dragOffset_ = e->globalPosition().toPoint() - w->frameGeometry().topLeft();
}

void TeTitleBar::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) window()->move(e->globalPosition().toPoint() - dragOffset_);
}

void TeTitleBar::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void TeTitleBar::mouseDoubleClickEvent(QMouseEvent* e) {
  // A form that hides its maximise button cannot be maximised by double-clicking either.
  if (e->button() == Qt::LeftButton && maximize->isVisibleTo(this) && onToggleMaximize)
    onToggleMaximize();
}

TeWindow::TeWindow() {
  setAttribute(Qt::WA_DeleteOnClose, false);
  client = new VclContainer(this);
  client->fill = palette().color(QPalette::Button);
  titleBar = new TeTitleBar(this);
  titleBar->hide();
  // Moves must arrive with no button held, or the resize cursors would not appear at the edges.
  setMouseTracking(true);
}

// Changes the frame around the client area while keeping the client's size. A client of 300 by 200
// with a border of 4 and a title gives a window of 308 by 234.
void TeWindow::setFrame(bool skinned, bool withTitle, int borderWidth) {
  if (skinned != bool(windowFlags() & Qt::FramelessWindowHint)) {
    // Changing the window flag hides the window, so its visibility is noted first and restored
    // afterwards.
    bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, skinned);
    if (shown) show();
  }
  QSize oldClient = client->size();
  border = borderWidth;
  titleBar->setVisible(withTitle);
  QSize extra = nonClientSize();
  resize(oldClient + extra);
  // Called directly because resize() brings no event at once when the window is hidden or its size
  // stays the same.
  layoutFrame();
  update();
}

QSize TeWindow::nonClientSize() const {
  int title = titleBar->isVisibleTo(this) ? TeTitleBar::kHeight : 0;
  return {2 * border, 2 * border + title};
}

bool TeWindow::event(QEvent* e) {
  if (e->type() == win::MessageEvent::Type()) {
    auto* m = static_cast<win::MessageEvent*>(e);
    if (onMessage) onMessage(m->message, m->wParam, m->lParam);
    // A message counts as handled even when no hook is set.
    return true;
  }
  return QWidget::event(e);
}

void TeWindow::paintEvent(QPaintEvent*) {
  // Without a border the title bar and the client cover the whole window, so nothing is left to
  // paint.
  if (!border) return;
  QPainter p(this);
  if (StyleSheetActive(this)) DrawStyledBackground(this, p, false);
  else p.fillRect(rect(), palette().highlight());
}

void TeWindow::resizeEvent(QResizeEvent*) { layoutFrame(); }

void TeWindow::layoutFrame() {
  QSize old = client->size();
  int title = titleBar->isVisibleTo(this) ? TeTitleBar::kHeight : 0;
  if (title) {
    titleBar->setGeometry(border, border, std::max(width() - 2 * border, 0), title);
    // The set of visible buttons may have changed while the bar kept its size, which brings no
    // resize event.
    titleBar->placeChildren();
  }
  client->setGeometry(border, border + title, std::max(width() - 2 * border, 0),
                      std::max(height() - 2 * border - title, 0));
  // A hidden client gets its resize event only when shown, so its hook is called here. A visible
  // one may hear of the same size twice, which the hook must bear.
  if (client->size() != old && client->onResize) client->onResize();
}

void TeWindow::closeEvent(QCloseEvent* e) {
  // The form decides: its close sequence hides the window when the close is allowed.
  e->ignore();
  if (onCloseRequest) onCloseRequest();
}

void TeWindow::keyPressEvent(QKeyEvent* e) {
  // The hook sees the key first; only a key it does not use goes on to Qt's own handling.
  if (onKey && onKey(e)) return;
  QWidget::keyPressEvent(e);
}

void TeWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange) {
    // Set before the hook runs, so the button already shows the new state when the owner hears of
    // it.
    titleBar->maximize->restore = isMaximized();
    titleBar->maximize->update();
    if (onStateChange) onStateChange();
  }
  QWidget::changeEvent(e);
}

Qt::Edges TeWindow::edgesAt(QPoint p) const {
  Qt::Edges edges;
  if (!sizeable || !border || isMaximized()) return edges;
  // Thin borders still get a grip of 4 pixels. With a border of 2 and a width of 308, x from 0 to
  // 3 is the left edge and from 304 on the right one; a corner yields two edges.
  const int grip = std::max(border, 4);
  if (p.x() < grip) edges |= Qt::LeftEdge;
  if (p.x() >= width() - grip) edges |= Qt::RightEdge;
  if (p.y() < grip) edges |= Qt::TopEdge;
  if (p.y() >= height() - grip) edges |= Qt::BottomEdge;
  return edges;
}

void TeWindow::mousePressEvent(QMouseEvent* e) {
  Qt::Edges edges = edgesAt(e->position().toPoint());
  if (!edges || e->button() != Qt::LeftButton) return;
  if (windowHandle() && windowHandle()->startSystemResize(edges)) return;
  resizing_ = edges;  // no window manager to ask: resize ourselves
  startGeometry_ = geometry();
  startPos_ = e->globalPosition().toPoint();
}

void TeWindow::mouseMoveEvent(QMouseEvent* e) {
  if (!resizing_) {
    Qt::Edges edges = edgesAt(e->position().toPoint());
    bool h = edges & (Qt::LeftEdge | Qt::RightEdge), v = edges & (Qt::TopEdge | Qt::BottomEdge);
    // Top left and bottom right lie on the same diagonal and share a cursor; the other two corners
    // take the opposite one.
    bool fdiag = (edges & Qt::LeftEdge && edges & Qt::TopEdge) ||
                 (edges & Qt::RightEdge && edges & Qt::BottomEdge);
    if (h && v) setCursor(fdiag ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    else if (h) setCursor(Qt::SizeHorCursor);
    else if (v) setCursor(Qt::SizeVerCursor);
    else unsetCursor();
    return;
  }
  // The distance is counted from the press and applied to the starting geometry, so rounding or
  // skipped steps do not add up. Dragging the left edge 20 to the right turns left 100, width 300
  // into left 120, width 280.
  QPoint d = e->globalPosition().toPoint() - startPos_;
  QRect g = startGeometry_;
  if (resizing_ & Qt::LeftEdge) g.setLeft(g.left() + d.x());
  if (resizing_ & Qt::RightEdge) g.setRight(g.right() + d.x());
  if (resizing_ & Qt::TopEdge) g.setTop(g.top() + d.y());
  if (resizing_ & Qt::BottomEdge) g.setBottom(g.bottom() + d.y());
  // A step below the minimum size is dropped whole, which keeps the opposite edge from being
  // pushed along.
  if (g.width() >= minimumWidth() && g.height() >= minimumHeight()) setGeometry(g);
}

void TeWindow::mouseReleaseEvent(QMouseEvent*) { resizing_ = {}; }

TeButton::TeButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
}

void TeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  bool down = isDown();
  if (StyleSheetActive(this)) DrawStyledBackground(this, p, down);
  else DrawNativeButton(this, p, down);
  int shift = down ? 1 : 0;
  QString caption = text();
  QFontMetrics fm(font());
  int textHeight = caption.isEmpty() ? 0 : fm.height();
  int glyphHeight = glyph.isNull() ? 0 : glyph.height();
  int gap = glyphHeight && textHeight ? 2 : 0;
  // Centres glyph, gap and caption as one block; the gap counts only when both are there. Height
  // 60 with a glyph of 24 and text of 16 gives y = 9 and the caption at 35. While pressed,
  // everything shifts by one pixel.
  int y = (height() - glyphHeight - gap - textHeight) / 2 + shift;
  if (glyphHeight) {
    p.drawPixmap((width() - glyph.width()) / 2 + shift, y, glyph);
    y += glyphHeight + gap;
  }
  if (textHeight) {
    p.setPen(captionColor.isValid() ? captionColor : palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(QRect(2 + shift, y, width() - 4, textHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic,
               fm.elidedText(caption, Qt::ElideRight, width() - 4));
  }
}
