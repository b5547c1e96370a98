#pragma once
// The toolbox's events: what the window server reported, in the toolbox's terms. Mouse
// positions are in the window's content; buttons are numbered as the toolbox does (1 the main
// button, 2 the right one, 3 the middle one); key codes are the toolbox's (WindowServerKeys.h).
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPoint.h"
#include "platform/winsys/WindowServer.h"

namespace nexa {

// Event kinds, four-character codes as 32-bit values.
constexpr uLONG EventKind(const char (&code)[5]) {
  return uLONG(uint8_t(code[0])) << 24 | uLONG(uint8_t(code[1])) << 16 | uLONG(uint8_t(code[2])) << 8 |
         uLONG(uint8_t(code[3]));
}
constexpr uLONG kEventMouseDown = EventKind("mDnE");
constexpr uLONG kEventMouseUp = EventKind("mUpE");
constexpr uLONG kEventMouseMoved = EventKind("mMvE");
constexpr uLONG kEventMouseWheel = EventKind("mWhE");
constexpr uLONG kEventKeyDown = EventKind("kDnE");
constexpr uLONG kEventKeyUp = EventKind("kUpE");

class VEvent : public VRefCountable {
 public:
  uLONG GetKind() const { return fKind; }
  uLONG GetModifiers() const { return fModifiers; }  // kWSMod... bits
  uLONG8 GetTime() const { return fTime; }           // milliseconds
  WindowID GetNativeWindow() const { return fWindow; }
  bool IsShiftKeyDown() const { return fModifiers & kWSModShift; }
  bool IsControlKeyDown() const { return fModifiers & kWSModControl; }
  bool IsAlternateKeyDown() const { return fModifiers & kWSModAlt; }

 protected:
  VEvent(uLONG kind, uLONG modifiers, WindowID window, uLONG8 time);
  ~VEvent() override;

  uLONG fKind;
  uLONG fModifiers;
  WindowID fWindow;
  uLONG8 fTime;
};

class VMouseEvent : public VEvent {
 public:
  enum : sLONG { kMainButton = 1, kRightButton = 2, kMiddleButton = 3 };
  // A new event (retained by the caller); the time is now when 0.
  static VMouseEvent* Create(uLONG kind, const VPoint& position, sLONG button, uLONG modifiers, sLONG clickCount,
                             WindowID window = 0, uLONG8 time = 0);
  // From a window server event.
  static VMouseEvent* CreateFrom(const WSEvent& event);

  const VPoint& GetPosition() const { return fPosition; }  // in the window's content
  const VPoint& GetGlobalPosition() const { return fGlobal; }
  void SetGlobalPosition(const VPoint& global) { fGlobal = global; }
  sLONG GetButton() const { return fButton; }
  sLONG GetClickCount() const { return fClickCount; }
  GReal GetWheelDeltaX() const { return fWheelX; }
  GReal GetWheelDeltaY() const { return fWheelY; }  // steps, positive downward

  bool IsRightButton() const { return fButton == kRightButton; }
  bool IsDoubleClic() const { return fClickCount == 2; }
  bool IsTripleClic() const { return fClickCount == 3; }
  // A press that asks for a contextual menu: the right button.
  bool IsContextualMenuEvent() const { return fKind == kEventMouseDown && IsRightButton(); }
  VMouseEvent* CloneAsMouseDown() const;
  VMouseEvent* CloneAsMouseUp() const;

 private:
  VMouseEvent(uLONG kind, const VPoint& position, sLONG button, uLONG modifiers, sLONG clickCount, WindowID window,
              uLONG8 time);
  VPoint fPosition, fGlobal;
  sLONG fButton;
  sLONG fClickCount;
  GReal fWheelX = 0, fWheelY = 0;
};

class VKeyEvent : public VEvent {
 public:
  static VKeyEvent* Create(uLONG kind, uLONG keyCode, const VString& text, uLONG modifiers, WindowID window = 0,
                           uLONG8 time = 0);
  static VKeyEvent* CreateFrom(const WSEvent& event);

  bool IsKeyDown() const { return fKind == kEventKeyDown; }
  uLONG GetKeyCode() const { return fKeyCode; }  // 0 for a character without a key of its own
  const VString& GetText() const { return fText; }  // the characters typed; empty for control keys

 private:
  VKeyEvent(uLONG kind, uLONG keyCode, const VString& text, uLONG modifiers, WindowID window, uLONG8 time);
  uLONG fKeyCode;
  VString fText;
};

// Whoever wants to see every event first (an input form, a modal dialog): DispatchEvent answers
// true when it handled the event, which then goes no further.
class IEventDispatcher {
 public:
  virtual ~IEventDispatcher() = default;
  virtual bool DispatchEvent(VEvent* event) = 0;
};

}  // namespace nexa
