// Draws the 89 toolbar glyphs (24 by 24 pixels each) into one picture strip, left to
// right. The strip is committed as viewer/ListaIconos.png; run this program to remake it:
//   cmake --build build --target make_glyphs && build/viewer/make_glyphs viewer/ListaIconos.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Builds a list of drawing functions and then runs them one after another on a single painter,
// moving the origin by one cell before each. Every function draws in its own 24 by 24 cell with
// the origin at the top left and y growing downwards, so it needs no knowledge of its place in the
// strip. The helpers hold shapes that several glyphs share, and leave their last pen and brush set
// on the painter unless they save and restore it. That is harmless between glyphs because main
// saves and restores around each one, but inside a glyph the order of calls matters.
const QColor kBlue(0x1F, 0x5F, 0xC8), kLightBlue(0x7F, 0xB2, 0xF0), kGreen(0x2E, 0x9E, 0x44),
    kRed(0xD0, 0x34, 0x2C), kYellow(0xF2, 0xB0, 0x1E), kGrey(0x55, 0x5B, 0x66), kLight(0xF4, 0xF4, 0xF0),
    kBrown(0x9A, 0x66, 0x33), kOrange(0xF0, 0x80, 0x20), kPurple(0x7B, 0x4F, 0xB8);

using Glyph = std::function<void(QPainter&)>;

// Round caps reach half the pen width past each end of a line, so thick strokes must stop short of
// the cell edge. A pen of width 1 fills exactly one pixel row or column when its coordinate ends
// in .5, as a line at 2.5 covers 2 to 3, which is why so many outlines use such values.
QPen Pen(QColor c, double w = 1.5) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The outline is laid out around the origin, pointing right, and then turned about the cell
// centre. Since y grows downwards, positive angles turn clockwise: 90 points down, -90 up, and 180
// moves the tip from (22, 12) to (2, 12). The save and restore also bring back the caller's pen,
// brush and transform.
void Arrow(QPainter& p, double angleDeg, QColor c) {
  p.save();
  p.translate(12, 12);
  p.rotate(angleDeg);  // 0 points right
  QPainterPath a;
  a.moveTo(10, 0);
  a.lineTo(1, -9);
  a.lineTo(1, -4);
  a.lineTo(-9, -4);
  a.lineTo(-9, 4);
  a.lineTo(1, 4);
  a.lineTo(1, 9);
  a.closeSubpath();
  p.setPen(Pen(c.darker(150), 1));
  p.setBrush(c);
  p.drawPath(a);
  p.restore();
}

// The white arrow exists once, pointing right, and the left version is its mirror image.
void CircleArrow(QPainter& p, bool right, QColor c) {
  p.setPen(Pen(c.darker(140), 1));
  p.setBrush(c);
  p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
  p.save();
  p.translate(12, 12);
  // Flipping x after moving the origin to the centre mirrors about x = 12, so the tip goes from 19
  // to 5. Flipping before the move would throw the arrow out of the cell.
  if (!right) p.scale(-1, 1);
  QPainterPath a;
  a.moveTo(7, 0);
  a.lineTo(0, -6.5);
  a.lineTo(0, -3);
  a.lineTo(-6.5, -3);
  a.lineTo(-6.5, 3);
  a.lineTo(0, 3);
  a.lineTo(0, 6.5);
  a.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(a);
  p.restore();
}

// x is the upright base, not the tip, which lies 8 further in the given direction: x = 17 with dir
// -1 has its tip at 9. The height is fixed at 5 to 19, the same as Bars, so the two line up.
void Triangle(QPainter& p, double x, double dir, QColor c) {  // dir +1 right, -1 left
  QPolygonF t;
  t << QPointF(x, 5) << QPointF(x + dir * 8, 12) << QPointF(x, 19);
  p.setPen(Pen(c.darker(150), 1));
  p.setBrush(c);
  p.drawPolygon(t);
}

// The path cuts 5 pixels off the top right corner, and the two short lines after it draw the
// folded flap. The white fill hides what lies beneath, which the copy and paste glyphs use to
// stack sheets.
void Page(QPainter& p, QRectF r, bool lines) {
  QPainterPath d;
  d.moveTo(r.left(), r.top());
  d.lineTo(r.right() - 5, r.top());
  d.lineTo(r.right(), r.top() + 5);
  d.lineTo(r.right(), r.bottom());
  d.lineTo(r.left(), r.bottom());
  d.closeSubpath();
  p.setPen(Pen(kGrey, 1));
  p.setBrush(Qt::white);
  p.drawPath(d);
  p.drawLine(QPointF(r.right() - 5, r.top()), QPointF(r.right() - 5, r.top() + 5));
  p.drawLine(QPointF(r.right() - 5, r.top() + 5), QPointF(r.right(), r.top() + 5));
  if (lines) {
    p.setPen(Pen(kLightBlue, 1));
    // Text lines start below the fold and stop more than 2 above the bottom edge. For the
    // rectangle (4.5, 2.5, 15, 19) the bottom is 21.5, so lines fall at 10.5, 13.5 and 16.5, and
    // 19.5 is left out.
    for (double y = r.top() + 8; y < r.bottom() - 2; y += 3)
      p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
  }
}

// Painted from back to front: the feed sheet, the body over its lower edge, then the printed sheet
// over the body. Another order would show edges that should be hidden.
void Printer(QPainter& p) {
  p.setPen(Pen(kGrey, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6.5, 2.5, 11, 8));
  p.setBrush(QColor(0xB8, 0xBC, 0xC4));
  p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6.5, 15.5, 11, 6));
  p.setPen(Pen(kGreen, 1.5));
  // A point drawn with the round cap comes out as a small dot as wide as the pen.
  p.drawPoint(QPointF(18.5, 12.5));
}

// The lens is centred on (9, 9) with radius 6. The zoom glyphs place their plus and minus around
// that point, so moving the lens means moving those too.
void Magnifier(QPainter& p, QColor glass = QColor(0xD8, 0xEA, 0xFF)) {
  p.setPen(Pen(kGrey, 2));
  p.setBrush(glass);
  p.drawEllipse(QRectF(3, 3, 12, 12));
  p.setPen(Pen(kBrown, 3.5));
  p.drawLine(QPointF(14, 14), QPointF(20.5, 20.5));
}

// The frame's stroke covers 2 to 3 on the left and 3 to 4 at the top, so the title bar starts at
// (3, 4) to fill the inside without painting over it. The bar ends at y = 8, and glyphs that add a
// sign to the window draw below that.
void Window(QPainter& p, QColor title = kBlue) {
  p.setPen(Pen(kGrey, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2.5, 3.5, 19, 17));
  p.fillRect(QRectF(3, 4, 18, 4), title);
}

// Centres the text in r, so callers shift a letter by shifting its rectangle. The size is in
// pixels and does not depend on the screen's resolution. If the named font is not installed, Qt
// picks a substitute, so the strip can then look different on another machine.
void Letter(QPainter& p, QRectF r, const QString& text, QColor c, int px, bool bold = true) {
  QFont f("DejaVu Sans");
  f.setPixelSize(px);
  f.setBold(bold);
  p.setFont(f);
  p.setPen(c);
  p.drawText(r, Qt::AlignCenter, text);
}

void Disc(QPainter& p, QColor c) {
  p.setPen(Pen(c.darker(140), 1));
  p.setBrush(c);
  p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
}

// Qt arcs count sixteenths of a degree, anticlockwise from three o'clock, so 0 to 180 * 16 is the
// upper half of the ellipse. The closed arc ends at y = 8 and two legs carry it on to 11. The open
// one is shifted 3.5 to the right and gets the right leg alone.
void Lock(QPainter& p, bool open) {
  p.setPen(Pen(kGrey, 2.5));
  p.setBrush(Qt::NoBrush);
  if (open) p.drawArc(QRectF(11, 2, 9, 12), 0, 180 * 16);
  else p.drawArc(QRectF(7.5, 2, 9, 12), 0, 180 * 16);
  if (!open) {
    p.drawLine(QPointF(7.5, 8), QPointF(7.5, 11));
    p.drawLine(QPointF(16.5, 8), QPointF(16.5, 11));
  } else {
    p.drawLine(QPointF(20, 8), QPointF(20, 10));
  }
  p.setPen(Pen(kBrown.darker(120), 1));
  p.setBrush(kYellow);
  // The body comes after the shackle, so that its top edge at 10.5 covers the ends of the closed
  // legs at 11.
  p.drawRoundedRect(QRectF(4.5, 10.5, 15, 11), 2, 2);
  p.setBrush(kGrey);
  p.drawEllipse(QRectF(10.5, 13.5, 3, 3));
}

// s scales the widths about x = 12 and the size of the head, but the head's top stays at 3 and the
// shoulders stay between 12 and 22, so figures of different sizes stand on the same line. dx then
// moves the whole figure sideways.
void Person(QPainter& p, double dx, QColor c, double s = 1.0) {
  p.save();
  p.translate(dx, 0);
  p.setPen(Pen(c.darker(150), 1));
  p.setBrush(QColor(0xF5, 0xC8, 0x9A));
  p.drawEllipse(QRectF(12 - 4 * s, 3, 8 * s, 8 * s));
  p.setBrush(c);
  p.drawRoundedRect(QRectF(12 - 7 * s, 12, 14 * s, 10), 4, 4);
  p.restore();
}

// The darker back with its tab is drawn first. The front then covers its lower part, as a plain
// rectangle when closed or as a slanted panel when open, which leaves more of the back in view.
void Folder(QPainter& p, bool open) {
  p.setPen(Pen(kBrown, 1));
  p.setBrush(kYellow.darker(110));
  QPainterPath back;
  back.moveTo(2.5, 5.5);
  back.lineTo(9, 5.5);
  back.lineTo(11, 7.5);
  back.lineTo(21.5, 7.5);
  back.lineTo(21.5, 19.5);
  back.lineTo(2.5, 19.5);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(kYellow);
  if (open) {
    QPolygonF front;
    front << QPointF(5, 10.5) << QPointF(23, 10.5) << QPointF(20, 19.5) << QPointF(2.5, 19.5);
    p.drawPolygon(front);
  } else {
    p.drawRect(QRectF(2.5, 9.5, 19, 10));
  }
}

// Draws a single bar, 3 wide, with x as its left edge.
void Bars(QPainter& p, double x, QColor c) {  // for the "first/last page" glyphs
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRect(QRectF(x, 5, 3, 14));
}

// The order of the push_back calls is the contract: entry i ends up at x = 24 * i in the strip,
// counting from 0. Inserting or removing an entry shifts every later picture, so new ones belong
// at the end, and the count checked in main must change with them. Close is entry 11 here, the
// same number that the Close button carries in the test publication's settings.
std::vector<Glyph> Glyphs() {
  std::vector<Glyph> g;
  // The fifteen toolbar actions, in action order.
  g.push_back([](QPainter& p) { Arrow(p, 180, kBlue); });  // previous page
  g.push_back([](QPainter& p) { Arrow(p, 0, kBlue); });    // next page
  g.push_back([](QPainter& p) {                            // home
    p.setPen(Pen(kRed.darker(130), 1));
    p.setBrush(kRed);
    QPolygonF roof;
    roof << QPointF(12, 2.5) << QPointF(22.5, 12) << QPointF(1.5, 12);
    p.drawPolygon(roof);
    p.setPen(Pen(kGrey, 1));
    p.setBrush(kLight);
    // The wall starts at 11.5, just above the roof's base at 12, so it paints over the line
    // between them.
    p.drawRect(QRectF(4.5, 11.5, 15, 10));
    p.setBrush(kBrown);
    p.drawRect(QRectF(10.5, 14.5, 4, 7));
  });
  g.push_back([](QPainter& p) {  // reload
    p.setPen(Pen(kGreen, 3));
    p.setBrush(Qt::NoBrush);
    // Starts at 60 degrees and runs 280 anticlockwise to 340, leaving a gap on the right. The
    // arrow head is drawn over the start of the arc, at about (16, 5), and points right, so the
    // glyph reads as turning clockwise.
    p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
    QPolygonF head;
    head << QPointF(13, 0.5) << QPointF(19.5, 4.5) << QPointF(13, 9.5);
    p.setPen(Pen(kGreen.darker(130), 1));
    p.setBrush(kGreen);
    p.drawPolygon(head);
  });
  g.push_back([](QPainter& p) { Printer(p); });  // print
  g.push_back([](QPainter& p) {                  // text size
    Letter(p, QRectF(0, 6, 11, 16), "A", kBlue, 11);
    // This rectangle is centred at y = 12 and the small letter's at 14, which sets the small A
    // lower, nearer to a common baseline.
    Letter(p, QRectF(8, 0, 16, 24), "A", kBlue, 19);
  });
  g.push_back([](QPainter& p) {  // stop
    QPolygonF oct;
    for (int i = 0; i < 8; ++i) {
      // The offset of 22.5 degrees gives the octagon flat sides at the top, bottom, left and
      // right. Corners 0 and 7, for example, both have x near 21.7, at y near 16 and 8, and so
      // form the upright right side.
      double a = (22.5 + 45 * i) * M_PI / 180;
      oct << QPointF(12 + 10.5 * std::cos(a), 12 + 10.5 * std::sin(a));
    }
    p.setPen(Pen(kRed.darker(140), 1));
    p.setBrush(kRed);
    p.drawPolygon(oct);
    p.setPen(Pen(Qt::white, 2.5));
    p.drawLine(QPointF(8, 8), QPointF(16, 16));
    p.drawLine(QPointF(16, 8), QPointF(8, 16));
  });
  g.push_back([](QPainter& p) { Magnifier(p); });  // find
  // The entry has to stay even though it stands for no action, because it keeps information,
  // minimise and the later entries at their numbers.
  g.push_back([](QPainter& p) {                    // reserved: an empty frame
    // Built directly, since Pen gives solid lines only.
    p.setPen(QPen(kGrey, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 3, 3);
  });
  g.push_back([](QPainter& p) {  // information
    Disc(p, kBlue);
    Letter(p, QRectF(0, 0, 24, 24), "i", Qt::white, 16);
  });
  g.push_back([](QPainter& p) {  // minimise
    Window(p);
    p.setPen(Pen(kGrey, 2.5));
    p.drawLine(QPointF(7, 16.5), QPointF(17, 16.5));
  });
  g.push_back([](QPainter& p) {  // close
    Window(p);
    p.setPen(Pen(kRed, 2.5));
    // The cross starts at 10.5 so that its round ends, 1.25 beyond the line, stay clear of the
    // title bar.
    p.drawLine(QPointF(8, 10.5), QPointF(16, 18));
    p.drawLine(QPointF(16, 10.5), QPointF(8, 18));
  });
  g.push_back([](QPainter& p) {  // print with the dialog
    Printer(p);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // Three dots on the printed sheet are all that tells this glyph from plain print.
    for (double x : {8.0, 12.0, 16.0}) p.drawEllipse(QPointF(x, 18.5), 1.3, 1.3);
  });
  g.push_back([](QPainter& p) { CircleArrow(p, false, kGreen); });  // back
  g.push_back([](QPainter& p) { CircleArrow(p, true, kGreen); });   // forward

  // Further toolbar pictures.
  g.push_back([](QPainter& p) { Arrow(p, -90, kBlue); });  // up
  g.push_back([](QPainter& p) { Arrow(p, 90, kBlue); });   // down
  g.push_back([](QPainter& p) {                            // first page
    Bars(p, 4, kBlue);
    Triangle(p, 17, -1, kBlue);
    Triangle(p, 11, -1, kBlue);  // drawn over: two heads
  });
  // The first page glyph mirrored about x = 12: the bar at 4 to 7 becomes 17 to 20, and the bases
  // 17 and 11 become 7 and 13. Change both glyphs together.
  g.push_back([](QPainter& p) {  // last page
    Triangle(p, 7, 1, kBlue);
    Triangle(p, 13, 1, kBlue);
    Bars(p, 17, kBlue);
  });
  g.push_back([](QPainter& p) {  // rewind
    // The tips lie at 4 and 12, so the second triangle's tip touches the first one's base. Fast
    // forward is the mirror image.
    Triangle(p, 12, -1, kBlue);
    Triangle(p, 20, -1, kBlue);
  });
  g.push_back([](QPainter& p) {  // fast forward
    Triangle(p, 4, 1, kBlue);
    Triangle(p, 12, 1, kBlue);
  });
  g.push_back([](QPainter& p) {  // play
    QPolygonF t;
    t << QPointF(6, 3) << QPointF(20, 12) << QPointF(6, 21);
    p.setPen(Pen(kGreen.darker(140), 1));
    p.setBrush(kGreen);
    p.drawPolygon(t);
  });
  g.push_back([](QPainter& p) {  // pause
    p.setPen(Pen(kBlue.darker(140), 1));
    p.setBrush(kBlue);
    p.drawRect(QRectF(5.5, 4.5, 5, 15));
    p.drawRect(QRectF(13.5, 4.5, 5, 15));
  });
  g.push_back([](QPainter& p) {  // stop playing
    p.setPen(Pen(kRed.darker(140), 1));
    p.setBrush(kRed);
    p.drawRect(QRectF(5.5, 5.5, 13, 13));
  });
  // Shared by the two sound glyphs, which capture it by value. They run after Glyphs has returned,
  // when this local no longer exists, so a capture by reference would dangle. The same holds for
  // gear and tray below.
  auto speaker = [](QPainter& p) {
    QPolygonF s;
    s << QPointF(2.5, 9) << QPointF(7, 9) << QPointF(12.5, 4) << QPointF(12.5, 20) << QPointF(7, 15)
      << QPointF(2.5, 15);
    p.setPen(Pen(kGrey.darker(130), 1));
    p.setBrush(kGrey);
    p.drawPolygon(s);
  };
  g.push_back([speaker](QPainter& p) {  // sound on
    speaker(p);
    p.setPen(Pen(kBlue, 1.5));
    p.setBrush(Qt::NoBrush);
    // From -60 through 120 degrees gives an arc centred on three o'clock. Both ellipses have their
    // middle at y = 12, level with the speaker, and reach x = 17 and 22.
    p.drawArc(QRectF(10, 7, 7, 10), -60 * 16, 120 * 16);
    p.drawArc(QRectF(10, 3, 12, 18), -60 * 16, 120 * 16);
  });
  g.push_back([speaker](QPainter& p) {  // sound off
    speaker(p);
    p.setPen(Pen(kRed, 2));
    p.drawLine(QPointF(15, 8), QPointF(21, 16));
    p.drawLine(QPointF(21, 8), QPointF(15, 16));
  });
  g.push_back([](QPainter& p) {  // music
    p.setPen(Pen(kPurple, 2));
    // Each stem's foot lies inside the right part of its note head, and the second note is the
    // first one moved by (10, -2), so the beam has the same slope as the heads.
    p.drawLine(QPointF(9, 17), QPointF(9, 4));
    p.drawLine(QPointF(19, 15), QPointF(19, 2));
    p.setPen(Pen(kPurple, 3));
    p.drawLine(QPointF(9, 4), QPointF(19, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(kPurple);
    p.drawEllipse(QRectF(3, 15, 7, 5.5));
    p.drawEllipse(QRectF(13, 13, 7, 5.5));
  });
  g.push_back([](QPainter& p) {  // film
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(kGrey.darker(150));
    p.drawRect(QRectF(3.5, 2.5, 17, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Gives four holes on each side, at y = 4, 8, 12 and 16.
    for (double y = 4; y < 20; y += 4) {
      p.drawRect(QRectF(4.5, y, 2, 2));
      p.drawRect(QRectF(17.5, y, 2, 2));
    }
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(8, 4, 8, 7));
    p.drawRect(QRectF(8, 13, 8, 7));
  });
  g.push_back([](QPainter& p) {  // camera
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(1.5, 7.5, 21, 13), 2, 2);
    p.drawRect(QRectF(8.5, 4.5, 7, 3));
    p.setBrush(kLightBlue);
    p.drawEllipse(QRectF(7.5, 9.5, 9, 9));
  });
  g.push_back([](QPainter& p) {  // picture
    p.setPen(Pen(kGrey, 1));
    p.setBrush(QColor(0xBF, 0xE0, 0xFF));
    p.drawRect(QRectF(2.5, 4.5, 19, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    QPolygonF hill;
    // The hill keeps to 3 to 21 across and ends at 19, just inside the frame's stroke, so the
    // frame stays whole.
    hill << QPointF(3, 19) << QPointF(10, 10) << QPointF(15, 15) << QPointF(18, 12) << QPointF(21, 19);
    p.drawPolygon(hill);
    p.setBrush(kYellow);
    p.drawEllipse(QRectF(15, 6, 4, 4));
  });
  g.push_back([](QPainter& p) { Page(p, QRectF(4.5, 2.5, 15, 19), false); });  // document
  g.push_back([](QPainter& p) { Page(p, QRectF(4.5, 2.5, 15, 19), true); });   // text
  g.push_back([](QPainter& p) { Folder(p, false); });
  g.push_back([](QPainter& p) { Folder(p, true); });
  g.push_back([](QPainter& p) {  // save
    p.setPen(Pen(kBlue.darker(150), 1));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 2.5, 13, 8));
    p.setBrush(kGrey);
    p.drawRect(QRectF(7.5, 14.5, 9, 7));
  });
  g.push_back([](QPainter& p) {  // mail
    p.setPen(Pen(kGrey, 1));
    p.setBrush(kLight);
    p.drawRect(QRectF(2.5, 5.5, 19, 13));
    p.drawPolyline(QPolygonF() << QPointF(2.5, 5.5) << QPointF(12, 13) << QPointF(21.5, 5.5));
  });
  g.push_back([](QPainter& p) {  // web
    Disc(p, kLightBlue);
    p.setPen(Pen(kBlue, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(7.5, 1.5, 9, 21));
    p.drawLine(QPointF(12, 1.5), QPointF(12, 22.5));
    p.drawLine(QPointF(1.5, 12), QPointF(22.5, 12));
    // At 5 above or below the centre the disc of radius 10.5 reaches from about 2.8 to 21.2, so
    // these lines stop just inside its rim.
    p.drawLine(QPointF(3.5, 7), QPointF(20.5, 7));
    p.drawLine(QPointF(3.5, 17), QPointF(20.5, 17));
  });
  g.push_back([](QPainter& p) {  // link
    p.setPen(Pen(kGrey, 2.5));
    p.setBrush(Qt::NoBrush);
    p.save();
    p.translate(12, 12);
    // The links are laid out flat around the centre, overlapping between -1 and 1, and the turn of
    // -45 raises their right end. The corner radius of 3.5 is half the height, which makes the
    // ends fully round.
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-10, -3.5, 11, 7), 3.5, 3.5);
    p.drawRoundedRect(QRectF(-1, -3.5, 11, 7), 3.5, 3.5);
    p.restore();
  });
  g.push_back([](QPainter& p) {  // bookmark
    QPolygonF b;
    b << QPointF(6.5, 2.5) << QPointF(17.5, 2.5) << QPointF(17.5, 21.5) << QPointF(12, 16) << QPointF(6.5, 21.5);
    p.setPen(Pen(kRed.darker(140), 1));
    p.setBrush(kRed);
    p.drawPolygon(b);
  });
  g.push_back([](QPainter& p) {  // star
    QPolygonF s;
    for (int i = 0; i < 10; ++i) {
      // Even corners lie on the outer radius and odd ones on the inner, 36 degrees apart, starting
      // straight up at (12, 2). The centre is at 12.5 rather than 12 because the lower points
      // reach only to about 21.
      double a = (-90 + 36 * i) * M_PI / 180, r = i % 2 ? 4.5 : 10.5;
      s << QPointF(12 + r * std::cos(a), 12.5 + r * std::sin(a));
    }
    p.setPen(Pen(kOrange.darker(130), 1));
    p.setBrush(kYellow);
    p.drawPolygon(s);
  });
  g.push_back([](QPainter& p) {  // heart
    QPainterPath h;
    h.moveTo(12, 21);
    // Runs from the bottom tip up the left side, over both lobes and down the right. The right
    // half repeats the left with x replaced by 24 - x, so a control point must be changed on both
    // sides to keep the heart even.
    h.cubicTo(2, 14, 1, 8, 4, 5);
    h.cubicTo(7, 2, 11, 4, 12, 7);
    h.cubicTo(13, 4, 17, 2, 20, 5);
    h.cubicTo(23, 8, 22, 14, 12, 21);
    p.setPen(Pen(kRed.darker(140), 1));
    p.setBrush(kRed);
    p.drawPath(h);
  });
  g.push_back([](QPainter& p) {  // flag
    p.setPen(Pen(kGrey, 2));
    p.drawLine(QPointF(5, 3), QPointF(5, 22));
    QPolygonF f;
    f << QPointF(6, 3.5) << QPointF(20, 3.5) << QPointF(16, 8) << QPointF(20, 12.5) << QPointF(6, 12.5);
    p.setPen(Pen(kGreen.darker(140), 1));
    p.setBrush(kGreen);
    p.drawPolygon(f);
  });
  g.push_back([](QPainter& p) {  // help
    Disc(p, kBlue);
    Letter(p, QRectF(0, 0, 24, 24), "?", Qt::white, 16);
  });
  g.push_back([](QPainter& p) {  // warning
    QPolygonF t;
    t << QPointF(12, 2) << QPointF(22.5, 21) << QPointF(1.5, 21);
    p.setPen(Pen(kOrange.darker(140), 1));
    p.setBrush(kYellow);
    p.drawPolygon(t);
    // The rectangle is centred at y = 14, below the middle of the cell, where the triangle is wide
    // enough for the mark.
    Letter(p, QRectF(0, 6, 24, 16), "!", Qt::black, 13);
  });
  g.push_back([](QPainter& p) {  // yes
    p.setPen(Pen(kGreen, 4));
    p.drawPolyline(QPolygonF() << QPointF(4, 13) << QPointF(9.5, 18.5) << QPointF(20, 5.5));
  });
  g.push_back([](QPainter& p) {  // no
    p.setPen(Pen(kRed, 4));
    p.drawLine(QPointF(5, 5), QPointF(19, 19));
    p.drawLine(QPointF(19, 5), QPointF(5, 19));
  });
  g.push_back([](QPainter& p) {  // plus
    // With round ends of 2.25 the arms reach from 1.75 to 22.25, still inside the cell. The minus
    // below uses the same pen width and horizontal arm.
    p.setPen(Pen(kGreen, 4.5));
    p.drawLine(QPointF(12, 4), QPointF(12, 20));
    p.drawLine(QPointF(4, 12), QPointF(20, 12));
  });
  g.push_back([](QPainter& p) {  // minus
    p.setPen(Pen(kRed, 4.5));
    p.drawLine(QPointF(4, 12), QPointF(20, 12));
  });
  g.push_back([](QPainter& p) {  // zoom in
    Magnifier(p);
    p.setPen(Pen(kBlue, 2));
    p.drawLine(QPointF(9, 6), QPointF(9, 12));
    p.drawLine(QPointF(6, 9), QPointF(12, 9));
  });
  g.push_back([](QPainter& p) {  // zoom out
    Magnifier(p);
    p.setPen(Pen(kBlue, 2));
    p.drawLine(QPointF(6, 9), QPointF(12, 9));
  });
  g.push_back([](QPainter& p) { Lock(p, false); });
  g.push_back([](QPainter& p) { Lock(p, true); });
  g.push_back([](QPainter& p) {  // key
    p.setPen(Pen(kBrown, 1));
    p.setBrush(kYellow);
    p.drawEllipse(QRectF(2.5, 7.5, 9, 9));
    p.drawRect(QRectF(11, 10.5, 11, 3));
    p.drawRect(QRectF(17, 13.5, 2, 3));
    p.drawRect(QRectF(20, 13.5, 2, 4));
    p.setBrush(Qt::white);
    // The hole is white paint, not a gap, so it shows white on a coloured toolbar.
    p.drawEllipse(QRectF(5, 10, 4, 4));
  });
  g.push_back([](QPainter& p) { Person(p, 0, kBlue); });  // user
  g.push_back([](QPainter& p) {                            // users
    // The green figure's body spans about 10.4 to 21.6 and the blue one's 2.7 to 15.3. The blue
    // one is drawn second and therefore stands in front where they overlap.
    Person(p, 4, kGreen, 0.8);
    Person(p, -3, kBlue, 0.9);
  });
  g.push_back([](QPainter& p) {  // calendar
    p.setPen(Pen(kGrey, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 4.5, 19, 17));
    p.fillRect(QRectF(3, 5, 18, 4), kRed);
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) p.drawRect(QRectF(5 + 4 * c, 11 + 3.5 * r, 2, 2));
    p.setPen(Pen(kGrey, 2));
    p.drawLine(QPointF(7, 2), QPointF(7, 6));
    p.drawLine(QPointF(17, 2), QPointF(17, 6));
  });
  g.push_back([](QPainter& p) {  // clock
    p.setPen(Pen(kGrey, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    p.setPen(Pen(Qt::black, 2));
    p.drawLine(QPointF(12, 12), QPointF(12, 5.5));
    // Points almost 30 degrees below the horizontal, so together with the longer upright hand the
    // clock shows four.
    p.drawLine(QPointF(12, 12), QPointF(16.5, 14.5));
  });
  g.push_back([](QPainter& p) {  // idea
    p.setPen(Pen(kOrange.darker(140), 1));
    p.setBrush(kYellow);
    p.drawEllipse(QRectF(5, 1.5, 14, 14));
    p.setBrush(kGrey);
    p.drawRect(QRectF(8.5, 15.5, 7, 5));
    p.setPen(Pen(kLight, 1));
    p.drawLine(QPointF(8.5, 18), QPointF(15.5, 18));
  });
  auto gear = [](QPainter& p, QColor c) {
    QPainterPath gp;
    for (int i = 0; i < 16; ++i) {
      // Sixteen corners at alternating radii of 10.5 and 8 make eight teeth.
      double a = (i * 22.5) * M_PI / 180, r = (i % 2) ? 8 : 10.5;
      QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
      if (i == 0) gp.moveTo(pt);
      else gp.lineTo(pt);
    }
    gp.closeSubpath();
    // A path fills by the odd-even rule unless told otherwise, so this inner circle becomes a real
    // hole through which the background shows.
    gp.addEllipse(QPointF(12, 12), 3.5, 3.5);
    p.setPen(Pen(c.darker(150), 1));
    p.setBrush(c);
    p.drawPath(gp);
  };
  g.push_back([gear](QPainter& p) { gear(p, kGrey); });  // settings
  g.push_back([](QPainter& p) {                          // tools
    p.setPen(Pen(kGrey, 3.5));
    p.drawLine(QPointF(5, 19), QPointF(14, 10));
    p.setPen(Pen(kGrey, 1));
    p.setBrush(kGrey);
    QPainterPath head;
    head.addEllipse(QPointF(16, 8), 5.5, 5.5);
    QPainterPath notch;
    notch.addRect(QRectF(15, 1, 7, 5));
    // Taking the rectangle out of the round head opens the spanner's jaw. The cut-out area stays
    // transparent, which painting over it in white would not achieve.
    p.drawPath(head.subtracted(notch));
  });
  g.push_back([](QPainter& p) {  // edit
    p.save();
    p.translate(12, 12);
    // The pencil is drawn upright with its point at (0, 11). Turning it 45 degrees clockwise puts
    // the point at about (4, 20), at the lower left.
    p.rotate(45);
    p.setPen(Pen(kOrange.darker(150), 1));
    p.setBrush(kYellow);
    p.drawRect(QRectF(-3, -11, 6, 16));
    p.setBrush(QColor(0xF5, 0xC8, 0x9A));
    QPolygonF tip;
    tip << QPointF(-3, 5) << QPointF(3, 5) << QPointF(0, 11);
    p.drawPolygon(tip);
    p.setBrush(kRed);
    p.drawRect(QRectF(-3, -11, 6, 3));
    p.restore();
  });
  g.push_back([](QPainter& p) {  // cut
    p.setPen(Pen(kGrey, 2));
    p.drawLine(QPointF(7, 2), QPointF(15, 15));
    p.drawLine(QPointF(17, 2), QPointF(9, 15));
    p.setPen(Pen(kRed, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 15, 6, 6));
    p.drawEllipse(QRectF(15, 15, 6, 6));
  });
  g.push_back([](QPainter& p) {  // copy
    Page(p, QRectF(2.5, 1.5, 12, 15), true);
    // Drawn second so that its white fill hides the overlapping corner of the first sheet.
    Page(p, QRectF(9.5, 7.5, 12, 15), true);
  });
  g.push_back([](QPainter& p) {  // paste
    p.setPen(Pen(kBrown, 1));
    p.setBrush(kBrown.lighter(140));
    p.drawRoundedRect(QRectF(3.5, 3.5, 15, 18), 2, 2);
    p.setBrush(kGrey);
    p.drawRect(QRectF(7.5, 1.5, 7, 4));
    Page(p, QRectF(9.5, 8.5, 12, 14), true);
  });
  g.push_back([](QPainter& p) {  // delete
    p.setPen(Pen(kGrey, 1));
    p.setBrush(QColor(0xC8, 0xCC, 0xD4));
    QPolygonF can;
    can << QPointF(5.5, 6.5) << QPointF(18.5, 6.5) << QPointF(17, 21.5) << QPointF(7, 21.5);
    p.drawPolygon(can);
    p.drawRect(QRectF(3.5, 4.5, 17, 2));
    p.drawRect(QRectF(9.5, 2.5, 5, 2));
    for (double x : {9.5, 12.0, 14.5}) p.drawLine(QPointF(x, 9), QPointF(x, 19));
  });
  g.push_back([](QPainter& p) {  // book
    p.setPen(Pen(kBlue.darker(150), 1));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(4.5, 2.5, 15, 19), 1.5, 1.5);
    p.setBrush(kLight);
    p.drawRect(QRectF(4.5, 18.5, 15, 3));
    p.setPen(Pen(kYellow, 1.5));
    p.drawLine(QPointF(8, 7), QPointF(16, 7));
  });
  g.push_back([](QPainter& p) {  // open book
    p.setPen(Pen(kGrey, 1));
    p.setBrush(Qt::white);
    QPainterPath l, r;
    l.moveTo(12, 6);
    l.cubicTo(9, 4, 5, 4, 1.5, 5);
    l.lineTo(1.5, 19);
    l.cubicTo(5, 18, 9, 18, 12, 20);
    l.closeSubpath();
    // The right page is the left one mirrored about the spine at x = 12. Both run from y = 6 to 20
    // there, so they meet without a gap.
    r.moveTo(12, 6);
    r.cubicTo(15, 4, 19, 4, 22.5, 5);
    r.lineTo(22.5, 19);
    r.cubicTo(19, 18, 15, 18, 12, 20);
    r.closeSubpath();
    p.drawPath(l);
    p.drawPath(r);
    p.setPen(Pen(kLightBlue, 1));
    for (double y = 9; y < 17; y += 3) {
      p.drawLine(QPointF(4, y), QPointF(10, y));
      p.drawLine(QPointF(14, y), QPointF(20, y));
    }
  });
  g.push_back([](QPainter& p) {  // list
    for (int i = 0; i < 4; ++i) {
      double y = 4.5 + 5 * i;
      // The pen is switched twice in each pass: the bullet must have no outline, while the line
      // needs one.
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      p.drawEllipse(QPointF(5, y), 1.8, 1.8);
      p.setPen(Pen(kGrey, 2));
      p.drawLine(QPointF(9, y), QPointF(21, y));
    }
  });
  g.push_back([](QPainter& p) {  // table
    p.setPen(Pen(kGrey, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 3.5, 19, 17));
    p.fillRect(QRectF(3, 4, 18, 4), kLightBlue);
    // The rules come after the header's fill, which would otherwise paint over the upright ones.
    for (double x : {8.5, 14.5}) p.drawLine(QPointF(x, 3.5), QPointF(x, 20.5));
    for (double y : {8.5, 12.5, 16.5}) p.drawLine(QPointF(2.5, y), QPointF(21.5, y));
  });
  g.push_back([](QPainter& p) {  // bar chart
    p.setPen(Pen(kGrey, 1));
    p.drawLine(QPointF(2.5, 21.5), QPointF(21.5, 21.5));
    p.setBrush(kBlue);
    // Each bar's y plus its height comes to 21.5, here 12.5 + 9, so all of them stand on the axis.
    // Keep that sum when changing a height.
    p.drawRect(QRectF(4.5, 12.5, 4, 9));
    p.setBrush(kGreen);
    p.drawRect(QRectF(10.5, 5.5, 4, 16));
    p.setBrush(kOrange);
    p.drawRect(QRectF(16.5, 9.5, 4, 12));
  });
  g.push_back([](QPainter& p) {  // pie chart
    QRectF r(2, 2, 20, 20);
    p.setPen(Pen(Qt::white, 1));
    p.setBrush(kBlue);
    // The slices follow each other anticlockwise: blue from 90 to 290, green on to 390, which is
    // 30, and orange from 30 to 90. The spans 200, 100 and 60 add up to the full 360.
    p.drawPie(r, 90 * 16, 200 * 16);
    p.setBrush(kGreen);
    p.drawPie(r, 290 * 16, 100 * 16);
    p.setBrush(kOrange);
    p.drawPie(r, 30 * 16, 60 * 16);
  });
  g.push_back([](QPainter& p) {  // shop
    p.setPen(Pen(kGrey, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF() << QPointF(1.5, 4) << QPointF(5, 4) << QPointF(8, 16) << QPointF(19, 16));
    p.setPen(Pen(kGrey, 1));
    p.setBrush(kLightBlue);
    QPolygonF basket;
    basket << QPointF(5.5, 6.5) << QPointF(21.5, 6.5) << QPointF(19.5, 13.5) << QPointF(7.5, 13.5);
    p.drawPolygon(basket);
    p.setBrush(kGrey);
    p.drawEllipse(QPointF(9.5, 19.5), 2, 2);
    p.drawEllipse(QPointF(17.5, 19.5), 2, 2);
  });
  g.push_back([](QPainter& p) {  // money
    Disc(p, kYellow);
    Letter(p, QRectF(0, 0, 24, 24), "$", kBrown.darker(130), 15);
  });
  g.push_back([](QPainter& p) {  // phone
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(kGrey.darker(130));
    p.drawRoundedRect(QRectF(6.5, 1.5, 11, 21), 2, 2);
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(8, 4, 8, 13));
    p.setBrush(kLight);
    p.drawEllipse(QPointF(12, 19.5), 1.3, 1.3);
  });
  g.push_back([](QPainter& p) {  // chat
    QPainterPath b;
    b.addRoundedRect(QRectF(2.5, 3.5, 19, 13), 4, 4);
    QPolygonF tail;
    tail << QPointF(6, 15) << QPointF(5, 21) << QPointF(11, 16);
    b.addPolygon(tail);
    p.setPen(Pen(kBlue.darker(140), 1));
    p.setBrush(kLightBlue);
    // simplified merges the bubble and its tail into one outline. Without it the odd-even fill
    // would leave a gap where they overlap, and the edges inside would be drawn.
    p.drawPath(b.simplified());
  });
  auto tray = [](QPainter& p) {
    p.setPen(Pen(kGrey, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF() << QPointF(3, 15) << QPointF(3, 21) << QPointF(21, 21) << QPointF(21, 15));
  };
  g.push_back([tray](QPainter& p) {  // download
    tray(p);
    p.save();
    p.translate(0, -3);
    // Transforms apply to the shape in reverse order: y is first multiplied by 0.75 and then moved
    // up by 3. The arrow's tip at 22 lands at 13.5, clear of the tray's floor at 21.
    p.scale(1, 0.75);
    Arrow(p, 90, kGreen);
    p.restore();
  });
  g.push_back([tray](QPainter& p) {  // upload
    tray(p);
    p.save();
    p.translate(0, -3);
    p.scale(1, 0.75);
    Arrow(p, -90, kBlue);
    p.restore();
  });
  g.push_back([](QPainter& p) {  // full screen
    p.setPen(Pen(kBlue, 2.5));
    p.setBrush(Qt::NoBrush);
    // The other three brackets are this one turned by quarter turns about (12, 12).
    p.drawPolyline(QPolygonF() << QPointF(3, 9) << QPointF(3, 3) << QPointF(9, 3));
    p.drawPolyline(QPolygonF() << QPointF(15, 3) << QPointF(21, 3) << QPointF(21, 9));
    p.drawPolyline(QPolygonF() << QPointF(21, 15) << QPointF(21, 21) << QPointF(15, 21));
    p.drawPolyline(QPolygonF() << QPointF(9, 21) << QPointF(3, 21) << QPointF(3, 15));
  });
  g.push_back([](QPainter& p) {  // restore window
    p.setPen(Pen(kGrey, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7.5, 2.5, 14, 12));
    p.fillRect(QRectF(8, 3, 13, 3), kBlue);
    // The front window follows the rear one, so its white fill covers the overlap.
    p.drawRect(QRectF(2.5, 9.5, 14, 12));
    p.fillRect(QRectF(3, 10, 13, 3), kBlue);
  });
  g.push_back([](QPainter& p) { Window(p); });  // maximise window
  g.push_back([](QPainter& p) {                 // exit
    p.setPen(Pen(kBrown.darker(130), 1));
    p.setBrush(kBrown);
    p.drawRect(QRectF(3.5, 2.5, 11, 19));
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(12, 12), 1.2, 1.2);
    p.save();
    p.translate(8, 0);
    p.scale(0.65, 0.65);
    p.translate(6, 6);
    Arrow(p, 0, kGreen);
    p.restore();
  });
  g.push_back([](QPainter& p) {  // power
    p.setPen(Pen(kRed, 2.5));
    p.setBrush(Qt::NoBrush);
    // Runs from 125 to 415 degrees, which is 55, and so leaves a gap of 70 centred on the top for
    // the upright stroke.
    p.drawArc(QRectF(3.5, 4, 17, 17), 125 * 16, 290 * 16);
    p.drawLine(QPointF(12, 2.5), QPointF(12, 11));
  });
  g.push_back([](QPainter& p) {  // view
    QPainterPath eye;
    eye.moveTo(1.5, 12);
    // A quadratic curve rises only halfway to its control point: with the ends at 12 and the
    // control at 1 the lid peaks at 6.5. The lower lid reaches 17.5, so the iris of radius 4.5
    // fits between them.
    eye.quadTo(12, 1, 22.5, 12);
    eye.quadTo(12, 23, 1.5, 12);
    p.setPen(Pen(kGrey, 1));
    p.setBrush(Qt::white);
    p.drawPath(eye);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(12, 12), 2, 2);
  });
  g.push_back([](QPainter& p) {  // tag
    QPolygonF t;
    t << QPointF(2.5, 2.5) << QPointF(12, 2.5) << QPointF(21.5, 12) << QPointF(12, 21.5) << QPointF(2.5, 12);
    p.setPen(Pen(kOrange.darker(140), 1));
    p.setBrush(kOrange);
    p.drawPolygon(t);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(7, 7), 2, 2);
  });
  g.push_back([](QPainter& p) {  // place
    QPainterPath pin;
    pin.moveTo(12, 22.5);
    pin.cubicTo(4, 13, 4, 10, 4, 9);
    // Starts at the leftmost point (4, 9), where the curve before it ended, and sweeps clockwise
    // over the top to (20, 9). If the two points differed, arcTo would join them with a straight
    // line.
    pin.arcTo(QRectF(4, 1, 16, 16), 180, -180);
    pin.cubicTo(20, 10, 20, 13, 12, 22.5);
    p.setPen(Pen(kRed.darker(140), 1));
    p.setBrush(kRed);
    p.drawPath(pin);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 9), 3, 3);
  });
  g.push_back([](QPainter& p) {  // attachment
    p.setPen(Pen(kGrey, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath c;
    c.moveTo(15, 7);
    c.lineTo(15, 17);
    // Negative sweeps run clockwise: this one goes from (15, 17) through the bottom to (8, 17),
    // and the next from (8, 5) over the top to (18, 5). Both begin where the line before them
    // ends, so the wire has no kinks.
    c.arcTo(QRectF(8, 13, 7, 8), 0, -180);
    c.lineTo(8, 5);
    c.arcTo(QRectF(8, 1.5, 10, 7), 180, -180);
    c.lineTo(18, 16);
    p.drawPath(c);
  });
  g.push_back([](QPainter& p) {  // font
    Letter(p, QRectF(0, 0, 24, 22), "A", Qt::black, 20);
    p.setPen(Pen(kRed, 2.5));
    p.drawLine(QPointF(3, 21.5), QPointF(21, 21.5));
  });
  g.push_back([](QPainter& p) {  // print preview
    Page(p, QRectF(2.5, 1.5, 14, 19), true);
    p.save();
    p.translate(6, 6);
    // The pen widths shrink along with the shape. The lens centre moves from 9 to 12.75, and the
    // handle ends near 21.4, over the page's lower right corner.
    p.scale(0.75, 0.75);
    Magnifier(p);
    p.restore();
  });
  g.push_back([](QPainter& p) {  // wait
    p.setPen(Pen(kBrown, 2));
    p.drawLine(QPointF(5, 2.5), QPointF(19, 2.5));
    p.drawLine(QPointF(5, 21.5), QPointF(19, 21.5));
    QPolygonF glass;
    glass << QPointF(6.5, 3.5) << QPointF(17.5, 3.5) << QPointF(12.5, 12) << QPointF(17.5, 20.5)
          << QPointF(6.5, 20.5) << QPointF(11.5, 12);
    p.setPen(Pen(kGrey, 1));
    p.setBrush(QColor(0xE8, 0xF2, 0xFF));
    p.drawPolygon(glass);
    QPolygonF sand;
    sand << QPointF(8, 20) << QPointF(16, 20) << QPointF(12, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(kYellow);
    p.drawPolygon(sand);
  });
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong call gives exit code 2, which keeps it apart from the 1 returned for a failed run.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_glyphs OUTPUT.png\n");
    return 2;
  }
  // Has to come before the application object, which chooses its platform plugin on construction.
  // The offscreen plugin lets the program run without a display, and this call replaces any value
  // set in the environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::vector<Glyph> glyphs = Glyphs();
  QImage strip(24 * int(glyphs.size()), 24, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so without this the background would be garbage instead
  // of clear.
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    // The save and restore undo the move, the clip and whatever pen, brush or font the glyph left
    // behind, while the render hints set above stay in force for all of them.
    p.save();
    p.translate(24.0 * double(i), 0);
    // The clip is given in the moved coordinates, so it must follow the translate: for i = 2 it
    // covers 48 to 72 in the strip. It stops a glyph from painting into its neighbours.
    p.setClipRect(QRectF(0, 0, 24, 24));
    glyphs[i](p);
    p.restore();
  }
  // Painting must be finished before the image is saved.
  p.end();
  std::printf("%zu glyphs\n", glyphs.size());
  // The count is tested first, so a list of the wrong length writes no file and ends with 1, as
  // does a failed save. save takes the picture format from the file name's extension.
  return glyphs.size() == 89 && strip.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
