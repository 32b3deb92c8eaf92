#include "stub/SievomarView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "stub/SievomarApp.h"

namespace {

struct Step {
  bool hasProgram;
  UINT message;
  WPARAM key;
  BOOL swallowed;
};

}  // namespace

// The right button never reaches the page. Without a program, a Ctrl key-down and every
// key-down after it is swallowed until a Ctrl key-up passes the view; with a program, Ctrl is
// neither swallowed nor noted, and a flag set before stays as it was.
TEST(ViewInput, TheRightButtonAlwaysAndCtrlCombinationsWithoutAProgramAreSwallowed) {
  std::unique_ptr<CObject> object(RUNTIME_CLASS(CSievomarView)->CreateObject());
  auto* view = dynamic_cast<CSievomarView*>(object.get());
  ASSERT_TRUE(view);
  EXPECT_EQ(g_pView, view);
  const WPARAM A = 'A', C = 'C';
  const Step steps[] = {
      {false, WM_KEYUP, VK_CONTROL, FALSE},  // Ctrl up: the flag is clear whatever ran before
      {false, WM_RBUTTONDOWN, 0, TRUE},
      {false, WM_RBUTTONUP, 0, TRUE},
      {false, WM_RBUTTONDBLCLK, 0, TRUE},
      {true, WM_RBUTTONDOWN, 0, TRUE},
      {false, WM_LBUTTONDOWN, 0, FALSE},
      {false, WM_KEYDOWN, A, FALSE},
      {false, WM_KEYDOWN, VK_CONTROL, TRUE},
      {false, WM_KEYDOWN, VK_CONTROL, TRUE},  // its repeat
      {false, WM_KEYDOWN, C, TRUE},
      {false, WM_KEYUP, C, FALSE},
      {false, WM_SYSKEYDOWN, VK_F10, FALSE},
      {false, WM_SYSKEYDOWN, 'H', FALSE},
      {false, WM_CHAR, 'a', FALSE},
      {true, WM_KEYDOWN, C, FALSE},  // the flag is set, but a package with a program ignores it
      {true, WM_KEYUP, VK_CONTROL, FALSE},
      {false, WM_KEYDOWN, A, TRUE},  // ... and leaves it set
      {false, WM_KEYUP, VK_CONTROL, FALSE},
      {false, WM_KEYDOWN, A, FALSE},
      {true, WM_KEYDOWN, VK_CONTROL, FALSE},
      {false, WM_KEYDOWN, A, FALSE},  // ... nor sets it
  };
  const BOOL saved = theApp.m_bPackageHasProgram;
  int i = 0;
  for (const Step& s : steps) {
    theApp.m_bPackageHasProgram = s.hasProgram;
    MSG msg{};
    msg.message = s.message;
    msg.wParam = s.key;
    EXPECT_EQ(view->PreTranslateMessage(&msg), s.swallowed) << "step " << i;
    ++i;
  }
  theApp.m_bPackageHasProgram = saved;
}
