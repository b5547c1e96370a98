#pragma once
// The layer's event records and its queue: what (1 mouse down, 2 mouse up, 3 key down, 5 auto
// key, 6 update, 8 activate, 22 wheel), message, when (ticks), where (global), modifiers. The
// toolbox windows' native windows post their window server's events here; the engine's event
// loop takes them in order.
//
// Messages: a key's is its character's low byte, the toolbox key code in bits 8-15 and the
// UTF-16 character in bits 16-31; a mouse event's the click count; update and activate the
// window record (activate with 1 in modifiers' bit 0 when it becomes active); a wheel's the
// signed notch count, positive towards the user.
#include <cstdint>

namespace vuzorere {

struct WindowRecord;

enum : int16_t {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  activateEvt = 8,
  wheelEvt = 22,
};

enum : uint16_t {
  activeFlag = 0x0001,
  btnState = 0x0080,
  cmdKey = 0x0100,
  shiftKey = 0x0200,
  optionKey = 0x0800,
  controlKey = 0x1000,
};

// Event masks by what: bit (1 << what).
constexpr uint16_t everyEvent = 0xFFFF;

struct EventRecord {
  int16_t what = nullEvent;
  uintptr_t message = 0;  // wide enough for a window record
  uint32_t when = 0;
  int16_t whereV = 0, whereH = 0;
  uint16_t modifiers = 0;
  WindowRecord* window = nullptr;  // the window the event belongs to, null for none
};

void PostEvent(const EventRecord& event);
// The oldest event whose what is in the mask, taken off the queue; false (a null event) when
// none waits.
bool GetNextEvent(uint16_t mask, EventRecord* outEvent);
void FlushEvents(uint16_t mask);
// Forgets the window's events (it goes).
void FlushWindowEvents(const WindowRecord* window);
int32_t CountEvents();

// The toolbox key code of a window server key (Home 138, End 139, Page Up 140, Page Down 141,
// Left 142, Right 143, Up 144, Down 145, Backspace 149, Delete 150, Enter 152, Escape 153, Help
// 154; Tab, Return and Space their characters); 0 for a key that only types its character.
int16_t ToolboxKeyCode(uint32_t serverKey);
// The modifier bits of the window server's (kWSMod...).
uint16_t ToolboxModifiers(uint32_t serverModifiers, bool buttonDown);

}  // namespace vuzorere
