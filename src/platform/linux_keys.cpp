#include "platform/linux_keys.hpp"

namespace mirel::platform {
namespace {

// X keysyms (the values GDK's keyvals carry).
enum : std::uint32_t {
  kPlus = 0x02b,
  kMinus = 0x02d,
  kZero = 0x030,
  kEqual = 0x03d,
  kUnderscore = 0x05f,
  kC = 0x063,
  kF = 0x066,
  kG = 0x067,
  kI = 0x069,
  kJ = 0x06a,
  kP = 0x070,
  kR = 0x072,
  kLeft = 0xff51,
  kRight = 0xff53,
  kKpAdd = 0xffab,
  kKpSubtract = 0xffad,
  kKpZero = 0xffb0,
  kKpInsert = 0xff9e,  // keypad 0 without Num Lock
  kF5 = 0xffc2,
  kF12 = 0xffc9,
  kBrowserBack = 0x1008ff26,
  kBrowserForward = 0x1008ff27,
  kBrowserRefresh = 0x1008ff29,
  kBrowserReload = 0x1008ff73,
  kZoomIn = 0x1008ff8b,
  kZoomOut = 0x1008ff8c,
};

}  // namespace

bool is_browser_shortcut(const KeyPress& key) {
  switch (key.keyval) {
    case kF5:
    case kF12:
    case kBrowserBack:
    case kBrowserForward:
    case kBrowserRefresh:
    case kBrowserReload:
    case kZoomIn:
    case kZoomOut: return true;
    case kLeft:
    case kRight:
      // Alt+arrow is history; Ctrl/Shift+arrow move and extend the caret.
      return key.alt && !key.ctrl && !key.shift;
    default: break;
  }
  if (!key.ctrl || key.alt) return false;
  switch (key.keyval) {
    case kR:  // reload, reload bypassing the cache
    case kP:  // print
    case kF:  // find
    case kG:  // find next / previous
    case kPlus:
    case kEqual:
    case kMinus:
    case kUnderscore:
    case kZero:
    case kKpAdd:
    case kKpSubtract:
    case kKpZero:
    case kKpInsert: return true;
    case kI:  // Ctrl+I is italic; with Shift the inspector
    case kJ:
    case kC:  // Ctrl+C copies; with Shift the element picker
      return key.shift;
    default: return false;
  }
}

}  // namespace mirel::platform
