/*
 * Offers system-wide hot keys by grabbing key combinations on the X root window and posting
 * WM_HOTKEY to the window that asked for them. A registration goes from virtual key to keysym to
 * keycode and is then grabbed once per lock state; a native event filter later matches incoming
 * key events against the stored list. One HotKeys object, made at the first registration and owned
 * by the application, holds that list. A window's entries are released when the window is
 * destroyed.
 */
#include "hotkey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace win {

MessageEvent::MessageEvent(UINT m, WPARAM w, LPARAM l)
    : QEvent(Type()), message(m), wParam(w), lParam(l) {}

// The number is registered on the first call and kept, so that sender and receiver compare against
// the same type.
QEvent::Type MessageEvent::Type() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace win

namespace {

constexpr xcb_keysym_t kNumLock = 0xff7f;

// Letters map to their lower-case keysym, so 'K' (0x4B) becomes 'k' (0x6B). F5 gives 0xffbe + 4 =
// 0xffc2. A key outside these ranges has no value, and its registration fails.
std::optional<xcb_keysym_t> KeysymOf(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
  if (vk >= '0' && vk <= '9') return vk;
  if (vk >= VK_F1 && vk <= VK_F12) return 0xffbe + (vk - VK_F1);
  switch (vk) {
    case VK_TAB: return 0xff09;
    case VK_RETURN: return 0xff0d;
    case VK_ESCAPE: return 0xff1b;
    case VK_SPACE: return 0x20;
    default: return std::nullopt;
  }
}

constexpr UINT kModifierBits = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

// Alt is taken to be Mod1 and the Windows key Mod4, without asking the server. Control with Shift
// gives 4 | 1 = 5.
uint16_t XModifiers(UINT mods) {
  uint16_t x = 0;
  if (mods & MOD_SHIFT) x |= XCB_MOD_MASK_SHIFT;
  if (mods & MOD_CONTROL) x |= XCB_MOD_MASK_CONTROL;
  if (mods & MOD_ALT) x |= XCB_MOD_MASK_1;
  if (mods & MOD_WIN) x |= XCB_MOD_MASK_4;
  return x;
}

// Masks an event's state before comparing: with NumLock on Mod2, Control arrives as 0x14 and is
// reduced to 0x04.
constexpr uint16_t kRelevantX =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Holds both forms of the key: the Windows one for the message and the duplicate check, the X one
// for grabbing and matching.
struct HotKey {
  QWidget* window;  // the key of the registration; the widget may be going away
  int id;
  UINT mods;
  UINT vk;
  xcb_keycode_t code;
  uint16_t xmods;
};

// The hot keys of this process: grabs on the root window through Qt's own X connection, whose
// events it reads first.
class HotKeys : public QObject, public QAbstractNativeEventFilter {
 public:
  HotKeys(xcb_connection_t* c, xcb_window_t root) : conn_(c), root_(root) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~HotKeys() override {
    // The object may be deleted as a child of the application at a point where instance() is
    // already null.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  // On any failure the list is unchanged and no grab is left behind.
  BOOL Register(QWidget* w, int id, UINT mods, UINT vk) {
    const auto sym = KeysymOf(vk);
    if (!sym || (mods & ~kModifierBits)) return FALSE;
    // Refuses a second use of an id by the same window, and a second use of a combination by any
    // window of the process.
    for (const HotKey& k : keys_)
      if ((k.window == w && k.id == id) || (k.mods == mods && k.vk == vk)) return FALSE;
    const auto code = KeycodeOf(*sym);
    if (!code) return FALSE;
    HotKey key{w, id, mods, vk, *code, XModifiers(mods)};
    if (!Grab(key)) return FALSE;
    // One connection serves all of a window's keys, as Drop removes them together. The check has
    // to come before push_back, which would make it false.
    if (std::none_of(keys_.begin(), keys_.end(), [w](const HotKey& k) { return k.window == w; }))
      QObject::connect(w, &QObject::destroyed, this, [this, w] { Drop(w); });
    keys_.push_back(key);
    return TRUE;
  }

  BOOL Unregister(QWidget* w, int id) {
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
      if (it->window != w || it->id != id) continue;
      Ungrab(*it);
      keys_.erase(it);
      return TRUE;
    }
    return FALSE;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is cleared before the kind is
    // compared.
    const uint8_t kind = ev->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
    // Grabbed keys are reported on the root window; ordinary typing in a window passes through
    // here untouched.
    if (k->event != root_) return false;
    for (const HotKey& key : keys_) {
      if (key.code != k->detail) continue;
      // Matched by keycode alone and before the modifier test, because the modifier may be let go
      // first.
      if (kind == XCB_KEY_RELEASE) return true;  // the end of the grab's key press
      if ((k->state & kRelevantX) != key.xmods) continue;
      // Posted rather than sent, so the window's handler does not run inside the reading of X
      // events. The LPARAM has the key in the high word and the modifiers in the low one:
      // Control+K gives 0x004B0002.
      QCoreApplication::postEvent(
          key.window, new win::MessageEvent(WM_HOTKEY, WPARAM(key.id),
                                            LPARAM((key.vk << 16) | (key.mods & 0xffff))));
      return true;
    }
    return false;
  }

 private:
  // CapsLock and NumLock are states, not modifiers here: the key is grabbed with each of them.
  std::vector<uint16_t> LockVariants() {
    const uint16_t num = NumLockMask();
    // X matches a grab's modifiers exactly, so each lock state needs its own grab. With NumLock on
    // Mod2 these are 0, 0x02, 0x10 and 0x12.
    return {0, XCB_MOD_MASK_LOCK, num, uint16_t(XCB_MOD_MASK_LOCK | num)};
  }

  // All or nothing: if one variant is refused, those already grabbed are given back.
  bool Grab(const HotKey& key) {
    std::vector<uint16_t> done;
    for (uint16_t lock : LockVariants()) {
      // Not owner-events: the key goes to the grab even when one of our own windows has focus.
      auto cookie = xcb_grab_key_checked(conn_, 0, root_, key.xmods | lock, key.code,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* err = xcb_request_check(conn_, cookie)) {
        std::free(err);  // BadAccess: another client holds this combination
        for (uint16_t d : done) xcb_ungrab_key(conn_, key.code, root_, key.xmods | d);
        xcb_flush(conn_);
        return false;
      }
      done.push_back(lock);
    }
    return true;
  }

  // The cached NumLock mask makes these the same variants that Grab took. The flush sends the
  // requests, which would otherwise wait in the connection's buffer.
  void Ungrab(const HotKey& key) {
    for (uint16_t lock : LockVariants()) xcb_ungrab_key(conn_, key.code, root_, key.xmods | lock);
    xcb_flush(conn_);
  }

  // The widget is being destroyed, so its pointer is only compared and not followed.
  void Drop(QWidget* w) {
    for (auto it = keys_.begin(); it != keys_.end();) {
      if (it->window == w) {
        Ungrab(*it);
        it = keys_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The reply is a flat table with a fixed number of keysyms per keycode. Keycodes 8 to 255, for
  // example, make 248 rows. The break lists a keycode once even if the keysym stands in several
  // columns.
  std::vector<xcb_keycode_t> KeycodesOf(xcb_keysym_t sym) {
    std::vector<xcb_keycode_t> codes;
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        conn_, xcb_get_keyboard_mapping(conn_, setup->min_keycode, count), nullptr);
    if (!reply) return codes;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int per = reply->keysyms_per_keycode;
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < per; ++j)
        if (syms[i * per + j] == sym) {
          codes.push_back(xcb_keycode_t(first + i));
          break;
        }
    std::free(reply);
    return codes;
  }

  std::optional<xcb_keycode_t> KeycodeOf(xcb_keysym_t sym) {
    const auto codes = KeycodesOf(sym);
    if (codes.empty()) return std::nullopt;
    // The lowest keycode wins when several keys carry the keysym.
    return codes.front();
  }

  uint16_t NumLockMask() {
    // Zero means not looked up yet; the result itself is never zero.
    if (numLockMask_) return numLockMask_;
    numLockMask_ = XCB_MOD_MASK_2;  // where the keyboard does not say otherwise
    const auto numCodes = KeycodesOf(kNumLock);
    auto* reply =
        xcb_get_modifier_mapping_reply(conn_, xcb_get_modifier_mapping(conn_), nullptr);
    if (!reply) return numLockMask_;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int per = reply->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod)
      for (int i = 0; i < per; ++i)
        for (xcb_keycode_t c : numCodes)
          if (c != 0 && codes[mod * per + i] == c) {
            // The table has a row for each of the eight modifiers, whose number is also the bit:
            // row 4 gives 1 << 4 = 0x10, which is Mod2.
            numLockMask_ = uint16_t(1u << mod);
            std::free(reply);
            return numLockMask_;
          }
    std::free(reply);
    return numLockMask_;
  }

  xcb_connection_t* conn_;
  xcb_window_t root_;
  uint16_t numLockMask_ = 0;
  std::vector<HotKey> keys_;
};

// Becomes null by itself when the application deletes the object.
QPointer<HotKeys> g_hotKeys;

// Gives null without a GUI application or when Qt does not run on X11, and registration then
// fails.
HotKeys* Instance() {
  if (g_hotKeys) return g_hotKeys;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return nullptr;
  xcb_connection_t* conn = x11->connection();
  int screen = 0;
  char* host = nullptr;
  int number = 0;
  // Reads the screen number from the display name in the environment: ":0.1" means screen 1.
  if (xcb_parse_display(nullptr, &host, &number, &screen)) std::free(host);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  // Stops at the last screen if the number is too high.
  for (int i = 0; i < screen && it.rem > 1; ++i) xcb_screen_next(&it);
  if (!it.data) return nullptr;
  g_hotKeys = new HotKeys(conn, it.data->root);
  g_hotKeys->setParent(app);  // ends with the application and its connection
  return g_hotKeys;
}

}  // namespace

BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk) {
  if (!hWnd) return FALSE;
  HotKeys* keys = Instance();
  return keys ? keys->Register(hWnd, id, fsModifiers, vk) : FALSE;
}

BOOL UnregisterHotKey(HWND hWnd, int id) {
  // Does not create the object: where nothing was ever registered there is nothing to remove.
  HotKeys* keys = g_hotKeys;
  return keys ? keys->Unregister(hWnd, id) : FALSE;
}
