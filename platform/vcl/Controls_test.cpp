/*
 * Checks the control layer on real widgets: layout, ownership, hints, colours, the program's
 * cursor and window locking. The layout tests build panels on a form, change one property at a
 * time and compare each resulting box with exact numbers, so every step starts from the state the
 * previous one left. The cursor and lock tests touch state shared by the whole program and put it
 * back before they end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "platform/vcl/Controls_test.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/window.h"

namespace {

using vcltest::Box;
using vcltest::BoxOf;

// As a form resource does it: the size and place first, then the alignment.
TPanel* NewPanel(TForm* f, TWinControl* parent, TAlign align, int w, int h, const char* name, int top = 0) {
  // The form owns the panel, so tests never delete it. While Parent is being set the panel is
  // still alNone and keeps its size; setting Align then places it.
  auto* p = new TPanel(f);
  p->Name = name;
  p->Top = top;
  p->Width = w;
  p->Height = h;
  p->Parent = parent;
  p->Align = align;
  return p;
}

}  // namespace

TEST(Align, PanelsTakeTheirSidesInOrderAndTheClientControlFillsTheRest) {
  TForm form(nullptr);
  form.ClientWidth = 400;
  form.ClientHeight = 300;
  auto* host = new TPanel(&form);
  host->Parent = &form;
  host->Align = alClient;
  ASSERT_EQ(BoxOf(host), (Box{0, 0, 400, 300}));
  TPanel* top1 = NewPanel(&form, host, alTop, 10, 70, "Top1");
  // Top 70 puts this panel below Top1. At 0 the two would tie, and the panel just moved would go
  // first.
  TPanel* top2 = NewPanel(&form, host, alTop, 10, 50, "Top2", 70);
  TPanel* bottom = NewPanel(&form, host, alBottom, 10, 20, "Bottom");
  TPanel* client = NewPanel(&form, host, alClient, 10, 10, "Client");
  TPanel* left = NewPanel(&form, host, alLeft, 30, 10, "Left");
  TPanel* right = NewPanel(&form, host, alRight, 40, 10, "Right");
  EXPECT_EQ(BoxOf(top1), (Box{0, 0, 400, 70}));
  EXPECT_EQ(BoxOf(top2), (Box{0, 70, 400, 50}));
  EXPECT_EQ(BoxOf(bottom), (Box{0, 280, 400, 20}));
  EXPECT_EQ(BoxOf(left), (Box{0, 120, 30, 160}));
  EXPECT_EQ(BoxOf(right), (Box{360, 120, 40, 160}));
  // Width is 400 - 30 - 40 = 330, and height 300 - 70 - 50 - 20 = 160.
  EXPECT_EQ(BoxOf(client), (Box{30, 120, 330, 160}));

  // A top panel placed above another goes first; a hidden one takes no room.
  top2->Top = 0;
  // Both panels now have top 0, and the tie goes to the one just moved.
  EXPECT_EQ(BoxOf(top2), (Box{0, 0, 400, 50}));
  EXPECT_EQ(BoxOf(top1), (Box{0, 50, 400, 70}));
  top2->Visible = false;
  EXPECT_EQ(BoxOf(top1), (Box{0, 0, 400, 70}));
  // Without the 50 of the hidden panel, the client starts at 70 and is 300 - 70 - 20 = 210 high.
  EXPECT_EQ(BoxOf(client), (Box{30, 70, 330, 210}));

  // A panel that changes side keeps its thickness in the new direction as set afterwards.
  top1->Align = alLeft;
  // As a top panel it was 400 wide, and it keeps that width on the left until this line.
  // Afterwards the client starts at 50 + 30 = 80 and has 400 - 80 - 40 = 280 left.
  top1->Width = 50;
  EXPECT_EQ(BoxOf(top1), (Box{0, 0, 50, 280}));
  EXPECT_EQ(BoxOf(client), (Box{80, 0, 280, 280}));

  // The form's client area follows the window size.
  form.ClientWidth = 500;
  EXPECT_EQ(host->Width(), 500);
  EXPECT_EQ(BoxOf(client), (Box{80, 0, 380, 280}));
}

TEST(Components, FindComponentIgnoresLetterCaseAndOwnedOnesDieWithTheirOwner) {
  auto* form = new TForm(nullptr);
  auto* p = new TPanel(form);
  p->Name = "Boton3";
  p->Parent = form;
  // The QPointer turns null when the widget is destroyed, so it can be asked after the form and
  // panel are gone.
  QPointer<QWidget> w = p->Widget();
  EXPECT_EQ(form->FindComponent("BOTON3"), p);
  EXPECT_EQ(form->FindComponent("Boton"), nullptr);
  EXPECT_EQ(form->FindComponent(""), nullptr);
  delete form;
  EXPECT_TRUE(w.isNull());
}

TEST(Controls, HintShowsOnlyWithShowHint) {
  TForm form(nullptr);
  // Declared after the form, the panel is destroyed first and leaves the form's list, so the form
  // does not try to delete an object on the stack.
  TPanel p(&form);
  p.Hint = "Next page";
  EXPECT_TRUE(p.Widget()->toolTip().isEmpty());
  p.ShowHint = true;
  EXPECT_EQ(p.Widget()->toolTip(), "Next page");
  p.Hint = "";
  EXPECT_TRUE(p.Widget()->toolTip().isEmpty());
}

TEST(Controls, PanelPaintsItsColour) {
  TForm form(nullptr);
  form.ClientWidth = 100;
  form.ClientHeight = 100;
  // Created 1 by 1, the panel reaches the pixel tested at 50, 50 only because alClient stretches
  // it over the form.
  TPanel* p = NewPanel(&form, &form, alClient, 1, 1, "P");
  p->BevelOuter = bvNone;
  p->Color = 0x00FF8040;  // blue FF, green 80, red 40
  QImage img = p->Widget()->grab().toImage();
  EXPECT_EQ(img.pixelColor(50, 50), QColor(0x40, 0x80, 0xFF));
}

TEST(Screen, CursorSetsAndRestoresTheProgramsCursor) {
  Screen->Cursor = crHourGlass;
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen->Cursor = crDefault;
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

// A second window is refused while the first holds the lock. Null releases the lock, and fails
// when there is none to release.
TEST(LockWindowUpdate, LocksOneWindowAtATime) {
  QWidget a, b;
  EXPECT_TRUE(LockWindowUpdate(&a));
  EXPECT_FALSE(a.updatesEnabled());
  EXPECT_FALSE(LockWindowUpdate(&b));
  EXPECT_TRUE(b.updatesEnabled());
  EXPECT_TRUE(LockWindowUpdate(nullptr));
  EXPECT_TRUE(a.updatesEnabled());
  EXPECT_FALSE(LockWindowUpdate(nullptr));
}
