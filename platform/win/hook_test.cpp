/*
 * Drives mouse input at real windows and checks what the WH_MOUSE hooks were told and what still
 * reached the widget or page behind them. Hook procedures are plain function pointers and can
 * capture nothing, so they leave their findings in g_seen and g_order, which a test clears before
 * the input it wants to judge. The fixture puts a recording child widget into a top-level window
 * and unhooks on the way out, since the chain outlives a single test. The tests without the
 * fixture cover refused installs and a browser page, whose script log is read asynchronously.
 */
#include "platform/win/hook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/messagebox.h"
#include "platform/testsupport/testsupport.h"

namespace {

// A copy of what a procedure was given: the structure behind lParam is a local of the event filter
// and is gone once the chain returns.
struct Seen {
  int code;
  WPARAM message;
  HWND hwnd;
  UINT hitTest;
  POINT pt;
};

// The hook procedures record what they see; the newest one acts as the viewer's does.
std::vector<Seen> g_seen;
// One letter per recorded call, so that both the order of the hooks and the number of calls can be
// compared.
std::vector<char> g_order;
// Its value matters when CallNextHookEx is called outside a walk; during one, the walk's own
// position decides which hook is next.
HHOOK g_newest = nullptr;

// The result is a dummy that the callers ignore. A null lParam is allowed because the chaining
// test passes 0.
LRESULT Record(char name, int code, WPARAM w, LPARAM l) {
  g_order.push_back(name);
  const auto* m = reinterpret_cast<const MOUSEHOOKSTRUCT*>(l);
  if (m) g_seen.push_back({code, w, m->hwnd, m->wHitTestCode, m->pt});
  else g_seen.push_back({code, w, nullptr, 0, {0, 0}});
  return 0;
}

// Discards right-button presses and releases, passes everything else on.
LRESULT SecurityMouse(int code, WPARAM w, LPARAM l) {
  // Passed on before Record, so a negative code leaves no 'S' in g_order.
  if (code < 0) return CallNextHookEx(g_newest, code, w, l);
  Record('S', code, w, l);
  // Returning here without CallNextHookEx keeps the message from older hooks. WM_RBUTTONDBLCLK is
  // not tested for: the filter itself drops a double click whose press was discarded.
  if (w == WM_RBUTTONDOWN || w == WM_RBUTTONUP) return 2;
  return CallNextHookEx(g_newest, code, w, l);
}

LRESULT Older(int code, WPARAM w, LPARAM l) {
  Record('O', code, w, l);
  // A null handle does inside a walk, where it is not looked at. Outside one it would match no
  // hook, as ids start at 1, and the answer would be 0.
  return CallNextHookEx(nullptr, code, w, l);
}

LRESULT OlderDiscardsAll(int code, WPARAM w, LPARAM l) {
  Record('D', code, w, l);
  // Ends the chain here: nothing older is asked, and the 1 travels back through the newer hook's
  // own return.
  return 1;
}

// A widget that tells which mouse events and context menus reached it.
class Target : public QWidget {
 public:
  using QWidget::QWidget;
  // Moves are not recorded, which is why the "move" case expects an empty list here although the
  // move is not discarded.
  std::vector<QEvent::Type> events;
  int menus = 0;

 protected:
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        events.push_back(e->type());
        break;
      default:
        break;
    }
    return QWidget::event(e);
  }
  void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
};

// The geometry carries the tests: the child covers x 50 to 249 and y 50 to 149 of the window, so
// (100, 100) hits it while (150, 10) hits only the top-level widget.
class HookTest : public testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_order.clear();
    top.resize(300, 200);
    target = new Target(&top);
    target->setGeometry(50, 50, 200, 100);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    // Read after show(), which creates the native window; before that there may be no handle to
    // send input to.
    window = top.windowHandle();
  }
  void TearDown() override {
    // A hook that a test has already removed just gives FALSE here.
    for (HHOOK h : hooks) UnhookWindowsHookEx(h);
  }
  HHOOK Install(HOOKPROC proc) {
    HHOOK h = SetWindowsHookExA(WH_MOUSE, proc, nullptr, GetCurrentThreadId());
    if (h) hooks.push_back(h);
    return h;
  }
  std::vector<WPARAM> Messages() const {
    std::vector<WPARAM> out;
    for (const Seen& s : g_seen) out.push_back(s.message);
    return out;
  }
  // A vertical delta such as {0, 120} becomes WM_MOUSEWHEEL, a purely horizontal one such as {120,
  // 0} WM_MOUSEHWHEEL.
  void Wheel(QPoint delta) {
    const QPoint pos(100, 100);
    QWheelEvent ev(pos, window->mapToGlobal(pos), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    // The filter ignores events that are not spontaneous, and sendEvent would clear the mark
    // again, hence the direct notify on the window.
    QSpontaneKeyEvent::setSpontaneous(&ev);
    qApp->notify(window, &ev);
  }

  QWidget top;
  Target* target = nullptr;
  QWindow* window = nullptr;
  std::vector<HHOOK> hooks;
};

TEST_F(HookTest, RightPressAndReleaseAreDiscardedOtherMessagesPass) {
  g_newest = Install(SecurityMouse);
  ASSERT_NE(g_newest, nullptr);
  const QPoint in(100, 100);
  const QPoint next(120, 110);

  // Qt hands a window the second press of a double click as well as the double click; its
  // widgets see only the double click, which stands for that press and goes where it goes.
  struct Case {
    const char* what;
    std::function<void()> act;
    QPoint at;
    // What the hook must be told, in order; the list below it is what must still arrive at the
    // child.
    std::vector<WPARAM> messages;
    std::vector<QEvent::Type> reaching;
  };
  using E = QEvent;
  // In the right double click the hook answers 2 to both presses and both releases but 0 to
  // WM_RBUTTONDBLCLK. That the double click still does not arrive rests on the filter remembering
  // the discarded press before it.
  const Case cases[] = {
      {"right click", [&] { QTest::mouseClick(window, Qt::RightButton, {}, in); }, in,
       {WM_RBUTTONDOWN, WM_RBUTTONUP}, {}},
      {"left click", [&] { QTest::mouseClick(window, Qt::LeftButton, {}, in); }, in,
       {WM_LBUTTONDOWN, WM_LBUTTONUP}, {E::MouseButtonPress, E::MouseButtonRelease}},
      {"middle click", [&] { QTest::mouseClick(window, Qt::MiddleButton, {}, in); }, in,
       {WM_MBUTTONDOWN, WM_MBUTTONUP}, {E::MouseButtonPress, E::MouseButtonRelease}},
      {"back button", [&] { QTest::mouseClick(window, Qt::BackButton, {}, in); }, in,
       {WM_XBUTTONDOWN, WM_XBUTTONUP}, {E::MouseButtonPress, E::MouseButtonRelease}},
      {"right double click", [&] { QTest::mouseDClick(window, Qt::RightButton, {}, in); }, in,
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP}, {}},
      {"left double click", [&] { QTest::mouseDClick(window, Qt::LeftButton, {}, in); }, in,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
       {E::MouseButtonPress, E::MouseButtonRelease, E::MouseButtonDblClick,
        E::MouseButtonRelease}},
      {"move", [&] { QTest::mouseMove(window, next); }, next, {WM_MOUSEMOVE}, {}},
      {"wheel", [&] { Wheel({0, 120}); }, in, {WM_MOUSEWHEEL}, {E::Wheel}},
      {"tilt", [&] { Wheel({120, 0}); }, in, {WM_MOUSEHWHEEL}, {E::Wheel}},
  };
  for (const Case& c : cases) {
    // Brings the cursor to the start before the logs are cleared, so the lists hold only what
    // act() causes. It matters after "move", which leaves the cursor at (120, 110).
    QTest::mouseMove(window, in);
    g_seen.clear();
    target->events.clear();
    c.act();
    // Whole lists are compared, so a message reported a second time for the widget's copy of the
    // event would fail as well.
    EXPECT_EQ(Messages(), c.messages) << c.what;
    EXPECT_EQ(target->events, c.reaching) << c.what;
    const QPoint global = window->mapToGlobal(c.at);
    for (const Seen& s : g_seen) {
      EXPECT_EQ(s.code, HC_ACTION) << c.what;
      // The hook is told the child under the cursor, not the top-level widget whose window
      // received the event.
      EXPECT_EQ(s.hwnd, target) << c.what;
      EXPECT_EQ(s.hitTest, HTCLIENT) << c.what;
      EXPECT_EQ(s.pt.x, global.x()) << c.what;
      EXPECT_EQ(s.pt.y, global.y()) << c.what;
    }
  }
}

TEST_F(HookTest, DiscardedRightClickOpensNoContextMenu) {
  const QPoint in(100, 100);
  QTest::mouseClick(window, Qt::RightButton, {}, in);
  ASSERT_EQ(target->menus, 1) << "a right click opens the menu while no hook is installed";

  g_newest = Install(SecurityMouse);
  QTest::mouseClick(window, Qt::RightButton, {}, in);
  // Sent by hand to reach the filter's context menu branch, which does not require a spontaneous
  // event. The release just discarded is what keeps the mouse-made menu shut.
  QContextMenuEvent byMouse(QContextMenuEvent::Mouse, in, window->mapToGlobal(in));
  QApplication::sendEvent(target, &byMouse);
  // Still the one menu from the click made before the hook was installed.
  EXPECT_EQ(target->menus, 1);

  // The menu key still opens it.
  QContextMenuEvent byKey(QContextMenuEvent::Keyboard, in, window->mapToGlobal(in));
  QApplication::sendEvent(target, &byKey);
  EXPECT_EQ(target->menus, 2);
}

// Mouse events that the window system reports on its own frame are the non-client messages.
TEST_F(HookTest, TheWindowSystemsFrameGivesNonClientMessages) {
  g_newest = Install(SecurityMouse);
  // Above the child, which starts at y 50, so the lookup finds no child and the hook gets the
  // top-level widget.
  const QPoint onFrame(150, 10);
  // QTest's mouse helpers make client-area events, so frame events are built here and marked
  // spontaneous.
  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent ev(type, onFrame, window->mapToGlobal(onFrame), button, buttons, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&ev);
    qApp->notify(window, &ev);
  };
  send(QEvent::NonClientAreaMouseButtonPress, Qt::RightButton, Qt::RightButton);
  send(QEvent::NonClientAreaMouseButtonRelease, Qt::RightButton, Qt::NoButton);
  send(QEvent::NonClientAreaMouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::NonClientAreaMouseMove, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(Messages(), (std::vector<WPARAM>{WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCLBUTTONDBLCLK,
                                             WM_NCMOUSEMOVE}));
  for (const Seen& s : g_seen) {
    EXPECT_EQ(s.hitTest, HTCAPTION);
    EXPECT_EQ(s.hwnd, &top);
  }
}

TEST_F(HookTest, HooksChainNewestFirst) {
  const QPoint in(100, 100);
  // Moved before any hook is installed, so that the move adds no letters to g_order.
  QTest::mouseMove(window, in);
  HHOOK older = Install(Older);
  g_newest = Install(SecurityMouse);
  ASSERT_NE(older, g_newest);

  QTest::mouseClick(window, Qt::LeftButton, {}, in);
  // Two hooks for the press, then the same two for the release.
  EXPECT_EQ(g_order, (std::vector<char>{'S', 'O', 'S', 'O'}));
  QTest::mouseClick(window, Qt::RightButton, {}, in);
  // The four letters so far plus one 'S' each for the right press and release; 'O' is not reached.
  EXPECT_EQ(g_order.size(), 6u) << "a discarded message goes no further";

  // Outside a hook procedure, CallNextHookEx starts after the hook it names; a negative
  // code is passed through unchanged.
  g_seen.clear();
  g_order.clear();
  // g_newest is at index 0, so the walk starts at index 1 with Older. Older's own CallNextHookEx
  // then runs inside that walk, finds index 2 past the end and gives 0.
  EXPECT_EQ(CallNextHookEx(g_newest, -1, WM_MOUSEMOVE, 0), 0);
  EXPECT_EQ(g_order, std::vector<char>{'O'});
  EXPECT_EQ(g_seen.at(0).code, -1);
  // The older hook is the last one, so no procedure runs and g_order keeps its single letter.
  EXPECT_EQ(CallNextHookEx(older, HC_ACTION, WM_MOUSEMOVE, 0), 0) << "end of the chain";
  EXPECT_EQ(g_order.size(), 1u);

  // The procedure's own negative-code path passes on to the older hook.
  g_order.clear();
  MOUSEHOOKSTRUCT info{};
  // Called directly, with no walk under way, so here g_newest has to name the right hook. The
  // right-button message is not answered with 2 because the code is checked first.
  EXPECT_EQ(SecurityMouse(-1, WM_RBUTTONDOWN, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(g_order, std::vector<char>{'O'});
}

TEST_F(HookTest, AnOlderHookMayDiscardToo) {
  QTest::mouseMove(window, QPoint(100, 100));
  Install(OlderDiscardsAll);
  g_newest = Install(SecurityMouse);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(g_order, (std::vector<char>{'S', 'D', 'S', 'D'}));
  // Even a left click is lost: SecurityMouse lets it pass but returns the older hook's 1.
  EXPECT_TRUE(target->events.empty());
}

TEST_F(HookTest, UnhookRemovesTheHook) {
  const QPoint in(100, 100);
  g_newest = Install(SecurityMouse);
  ASSERT_TRUE(UnhookWindowsHookEx(g_newest));
  EXPECT_FALSE(UnhookWindowsHookEx(g_newest)) << "a second unhook fails";
  // The handle is already dead, so TearDown has nothing left to remove.
  hooks.clear();
  QTest::mouseClick(window, Qt::RightButton, {}, in);
  EXPECT_TRUE(g_seen.empty());
  // With the chain empty again, the right click arrives in full and opens its menu.
  EXPECT_EQ(target->events, (std::vector<QEvent::Type>{QEvent::MouseButtonPress,
                                                       QEvent::MouseButtonRelease}));
  EXPECT_EQ(target->menus, 1);
  EXPECT_FALSE(UnhookWindowsHookEx(nullptr));
}

LRESULT UnhooksItself(int code, WPARAM w, LPARAM l);
HHOOK g_self = nullptr;
LRESULT UnhooksItself(int code, WPARAM w, LPARAM l) {
  Record('U', code, w, l);
  // Takes the hook out of the chain and marks it dead, but the walk's snapshot still holds it, so
  // the position stays valid and the next line still finds Older.
  UnhookWindowsHookEx(g_self);
  return CallNextHookEx(g_self, code, w, l);
}

TEST_F(HookTest, AHookMayUnhookItselfWhileItRuns) {
  QTest::mouseMove(window, QPoint(100, 100));
  Install(Older);
  // Not made through Install, since the hook removes itself on the first message.
  g_self = SetWindowsHookExA(WH_MOUSE, UnhooksItself, nullptr, GetCurrentThreadId());
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(100, 100));
  // The press runs 'U' and then 'O'; the release finds only 'O'.
  EXPECT_EQ(g_order, (std::vector<char>{'U', 'O', 'O'}));
}

TEST(HookInstall, UnsupportedRequestsFail) {
  DWORD otherThread = 0;
  // Joined before the id is used, so the write to otherThread is complete.
  std::thread([&] { otherThread = GetCurrentThreadId(); }).join();
  ASSERT_NE(otherThread, GetCurrentThreadId());
  struct Case {
    const char* what;
    int id;
    HOOKPROC proc;
    DWORD thread;
  } const cases[] = {
      {"message hook", WH_GETMESSAGE, SecurityMouse, GetCurrentThreadId()},
      {"no procedure", WH_MOUSE, nullptr, GetCurrentThreadId()},
      {"system-wide", WH_MOUSE, SecurityMouse, 0},
      {"another thread", WH_MOUSE, SecurityMouse, otherThread},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SetWindowsHookExA(c.id, c.proc, nullptr, c.thread), nullptr) << c.what;

  // Starts as a non-null value, so that null afterwards can only come from the call.
  HHOOK fromOtherThread = reinterpret_cast<HHOOK>(1);
  std::thread([&] {
    // The thread names itself here, so the id check would pass; the refusal comes from not being
    // the GUI thread.
    fromOtherThread = SetWindowsHookExA(WH_MOUSE, SecurityMouse, nullptr, GetCurrentThreadId());
  }).join();
  EXPECT_EQ(fromOtherThread, nullptr);
}

TEST_F(HookTest, MessageBoxesAreHookedToo) {
  g_newest = Install(SecurityMouse);
  // Set up before MessageBoxA, which returns only when the box has been answered.
  testsupport::WhenModal([&](QWidget* box) {
    QWindow* w = box->windowHandle();
    const QPoint in(box->width() / 2, 5);
    QTest::mouseMove(w, in);
    // Drops the move onto the box, so the record begins with the right click.
    g_seen.clear();
    QTest::mouseClick(w, Qt::RightButton, {}, in);
    // A left click on the button still works.
    auto* ok = box->findChild<QPushButton*>();
    // The click takes window coordinates, so the button's centre is mapped to the box. IDOK below
    // shows that the click got through.
    QTest::mouseClick(w, Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
  });
  EXPECT_EQ(MessageBoxA(&top, "Text", "Caption", MB_OK), IDOK);
  // Moves are left out, since the way from the box's top edge to the button may add some.
  std::vector<WPARAM> buttons;
  for (WPARAM m : Messages())
    if (m != WM_MOUSEMOVE) buttons.push_back(m);
  EXPECT_EQ(buttons, (std::vector<WPARAM>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN,
                                          WM_LBUTTONUP}));
}

// What the page saw of the mouse, as its script logged it.
std::string PageLog(QWebEngineView& view) {
  // Shared with the callback, which may come after a wait that gave up.
  struct Answer {
    std::string log;
    bool done = false;
  };
  auto answer = std::make_shared<Answer>();
  // The callback holds its own reference to the answer, and the result arrives later through the
  // event loop.
  view.page()->runJavaScript("window.seen.join(' ')", [answer](const QVariant& v) {
    answer->log = v.toString().toStdString();
    answer->done = true;
  });
  testsupport::WaitUntil([&] { return answer->done; }, 30000);
  // Empty if the wait gave up, which a caller polling for a given text takes as "not yet".
  return answer->log;
}

TEST(HookBrowser, RightClicksNeverReachThePage) {
  QWebEngineView view;
  view.resize(400, 300);
  bool loaded = false;
  QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
  // Each entry is the event's name and its button number, 0 for left and 2 for right, so a right
  // press is logged as mousedown2.
  view.setHtml(
      "<html><body style='margin:0;height:100vh'><script>window.seen = [];"
      "for (const t of ['mousedown', 'mouseup', 'contextmenu'])"
      "  document.addEventListener(t, e => window.seen.push(t + e.button));"
      "</script>Some page text</body></html>");
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 30000));
  // The engine's first page in a loaded machine may take long.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return loaded; }, 60000));
  QWindow* window = view.windowHandle();
  const QPoint in(200, 150);
  QTest::mouseMove(window, in);

  // Without a hook the page gets the right click and the browser opens its menu.
  QTest::mouseClick(window, Qt::RightButton, {}, in);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return QApplication::activePopupWidget(); }, 30000));
  // An open popup would take the mouse input meant for the page in the next steps.
  QApplication::activePopupWidget()->close();
  // Polled, because input reaches the page's script some time after the click call returns.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return PageLog(view) == "mousedown2 contextmenu2 mouseup2"; }, 30000))
      << PageLog(view);

  g_seen.clear();
  g_newest = SetWindowsHookExA(WH_MOUSE, SecurityMouse, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_newest, nullptr);
  // The log is cleared before the clicks: script and input reach the page by separate ways.
  auto cleared = std::make_shared<bool>(false);
  view.page()->runJavaScript("window.seen = []", [cleared](const QVariant&) { *cleared = true; });
  // Waits until the clearing has run; otherwise it could wipe out entries of the clicks that
  // follow.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return *cleared; }, 30000));
  QTest::mouseClick(window, Qt::RightButton, {}, in);
  QTest::mouseDClick(window, Qt::RightButton, {}, in);
  // Serves as the end marker: once its two entries are there and alone, none of the right clicks
  // came through.
  QTest::mouseClick(window, Qt::LeftButton, {}, in);
  // The left click arrives after the right ones would have.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return PageLog(view) == "mousedown0 mouseup0"; }, 30000))
      << PageLog(view);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  ASSERT_FALSE(g_seen.empty());
  // The hook is told a widget inside the view, here for the last message, which belongs to the
  // left click.
  EXPECT_TRUE(view.isAncestorOf(g_seen.back().hwnd));
  // There is no fixture to unhook for this test.
  EXPECT_TRUE(UnhookWindowsHookEx(g_newest));
}

}  // namespace
