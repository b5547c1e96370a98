#include "platform/fenestra/VEvent.h"

#include "platform/fundus/VSystem.h"

namespace nexa {

namespace {
uLONG8 TimeOrNow(uLONG8 time) { return time ? time : VSystem::GetMilliseconds(); }

// The window server numbers the right button 3 and the middle one 2; the toolbox the reverse.
sLONG ToolboxButton(sLONG serverButton) {
  return serverButton == kWSButtonRight ? VMouseEvent::kRightButton
         : serverButton == kWSButtonMiddle ? VMouseEvent::kMiddleButton
                                           : VMouseEvent::kMainButton;
}
}  // namespace

VEvent::VEvent(uLONG kind, uLONG modifiers, WindowID window, uLONG8 time)
    : fKind(kind), fModifiers(modifiers), fWindow(window), fTime(TimeOrNow(time)) {}
VEvent::~VEvent() = default;

VMouseEvent::VMouseEvent(uLONG kind, const VPoint& position, sLONG button, uLONG modifiers, sLONG clickCount,
                         WindowID window, uLONG8 time)
    : VEvent(kind, modifiers, window, time), fPosition(position), fGlobal(position), fButton(button),
      fClickCount(clickCount) {}

VMouseEvent* VMouseEvent::Create(uLONG kind, const VPoint& position, sLONG button, uLONG modifiers,
                                 sLONG clickCount, WindowID window, uLONG8 time) {
  return new VMouseEvent(kind, position, button, modifiers, clickCount, window, time);
}

VMouseEvent* VMouseEvent::CreateFrom(const WSEvent& e) {
  uLONG kind = kEventMouseMoved;
  if (e.type == EWSEventType::MouseDown) kind = kEventMouseDown;
  if (e.type == EWSEventType::MouseUp) kind = kEventMouseUp;
  if (e.type == EWSEventType::Wheel) kind = kEventMouseWheel;
  const bool button = e.type == EWSEventType::MouseDown || e.type == EWSEventType::MouseUp;
  VMouseEvent* event = new VMouseEvent(kind, VPoint(e.x, e.y), button ? ToolboxButton(e.button) : 0, e.modifiers,
                                       button ? e.clickCount : 0, e.window, e.time);
  event->fGlobal = VPoint(e.globalX, e.globalY);
  event->fWheelX = e.wheelX;
  event->fWheelY = e.wheelY;
  return event;
}

VMouseEvent* VMouseEvent::CloneAsMouseDown() const {
  VMouseEvent* clone = new VMouseEvent(*this);
  clone->fKind = kEventMouseDown;
  return clone;
}

VMouseEvent* VMouseEvent::CloneAsMouseUp() const {
  VMouseEvent* clone = new VMouseEvent(*this);
  clone->fKind = kEventMouseUp;
  return clone;
}

VKeyEvent::VKeyEvent(uLONG kind, uLONG keyCode, const VString& text, uLONG modifiers, WindowID window, uLONG8 time)
    : VEvent(kind, modifiers, window, time), fKeyCode(keyCode), fText(text) {}

VKeyEvent* VKeyEvent::Create(uLONG kind, uLONG keyCode, const VString& text, uLONG modifiers, WindowID window,
                             uLONG8 time) {
  return new VKeyEvent(kind, keyCode, text, modifiers, window, time);
}

VKeyEvent* VKeyEvent::CreateFrom(const WSEvent& e) {
  return new VKeyEvent(e.type == EWSEventType::KeyUp ? kEventKeyUp : kEventKeyDown, e.keyCode,
                       VString(std::string_view(e.text)), e.modifiers, e.window, e.time);
}

}  // namespace nexa
