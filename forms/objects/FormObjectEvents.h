#pragma once
// What the form hands its objects for the mouse and the keyboard. Points are legacy points in
// window coordinates: vertical, then horizontal.
#include "platform/fundus/Kernel.h"

namespace nexa {
class VKeyEvent;
class VMouseEvent;
}

struct VFormPoint {
  nexa::sWORD v = 0;
  nexa::sWORD h = 0;
};

struct VFormMouseEvent {
  VFormPoint where;
  nexa::sLONG clickCount = 1;
  bool rightButton = false;
  bool altKey = false;  // held, a click on a draggable object starts a drag
  bool shiftKey = false;
  bool controlKey = false;  // held, a text dragged to another object is copied there
  nexa::VMouseEvent* native = nullptr;  // the window's event, when it came from a window (not retained)
};

// A turn of the mouse wheel over an object: notches across (right positive) and down (down
// positive).
struct VFormWheelEvent {
  VFormPoint where;
  double deltaX = 0;
  double deltaY = 0;
};

struct VFormKeyEvent {
  nexa::UniChar character = 0;  // the text the key gives; 0 for none
  nexa::sLONG keyCode = 0;      // 9 Tab, 13 Return, 32 space, 37 to 40 the arrows
  bool shiftKey = false;
  nexa::VKeyEvent* native = nullptr;  // the window's event, when it came from a window (not retained)
};

// Form event codes, as the form's and objects' methods read them.
enum : nexa::sLONG {
  kFormEventLoad = 1,
  kFormEventMouseUp = 2,
  kFormEventAccepted = 3,
  kFormEventActivate = 11,
  kFormEventDeactivate = 12,
  kFormEventClick = 4,
  kFormEventHeader = 5,
  kFormEventDisplayDetail = 8,
  kFormEventOutsideCall = 10,
  kFormEventOpenDetail = 25,
  kFormEventCloseDetail = 26,
  kFormEventDoubleClick = 13,
  kFormEventLosingFocus = 14,
  kFormEventGettingFocus = 15,
  kFormEventDrop = 16,
  kFormEventBeforeKey = 17,
  kFormEventDataChange = 20,
  kFormEventDragOver = 21,
  kFormEventCloseBox = 22,
  kFormEventUnload = 24,
  kFormEventTimer = 27,
  kFormEventAfterKey = 28,
  kFormEventResize = 29,
  kFormEventSelectionChange = 31,
  kFormEventMouseEnter = 35,
  kFormEventMouseLeave = 36,
  kFormEventMouseMove = 37,
  kFormEventAfterEdit = 45,
  kFormEventBeginDrag = 46,
  kFormEventPageChange = 56,
};
