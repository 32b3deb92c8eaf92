// System-wide hot keys: a key combination that belongs to one window on the whole desktop.
// Pressed in any program, it is posted to that window as WM_HOTKEY and reaches no program.
// Built on a passive key grab on the X display's root window; where there is no X display
// (Wayland, the offscreen platform) or another program holds the key, registration fails,
// as when Windows refuses a hot key.
#pragma once

#include <QEvent>

#include "winuser.h"

constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;

// Registers the hot key `id` of window hWnd (the combination of fsModifiers and vk: VK_TAB,
// VK_RETURN, VK_ESCAPE, VK_SPACE, VK_F1 to VK_F12, a letter 'A' to 'Z' or a digit). Fails
// when the window already has a hot key of that id, when the combination is taken (by this
// or another program), for an unknown key and where there is no X display. The hot key ends
// with UnregisterHotKey or with the window.
BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk);
BOOL UnregisterHotKey(HWND hWnd, int id);

namespace win {

// A window message posted to a window of the layer. A form receives it in its event():
//   if (e->type() == win::MessageEvent::Type()) { auto* m = static_cast<win::MessageEvent*>(e); ... }
// WM_HOTKEY carries the hot key's id in wParam and, in lParam, the modifiers in the low word
// and the virtual-key code in the high word.
class MessageEvent : public QEvent {
 public:
  MessageEvent(UINT message, WPARAM wParam, LPARAM lParam);
  static QEvent::Type Type();

  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

}  // namespace win
