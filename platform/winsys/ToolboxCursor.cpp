#include "platform/winsys/ToolboxCursor.h"

#include <atomic>

namespace nexa {

namespace {

std::atomic<sLONG> gToolboxCursor{kToolboxCursorArrow};

}  // namespace

ECursor CursorForToolboxKind(sLONG kind) {
  switch (kind) {
    case 1: return ECursor::IBeam;
    case 2: case 5: return ECursor::Cross;
    case 4: case 6: return ECursor::Wait;
    case 8: case 14: case 20: return ECursor::ResizeLeftRight;
    case 9: case 15: case 21: return ECursor::ResizeUpDown;
    case 10: case 16: case 30: return ECursor::Move;
    case 11: case 18: case 19: return ECursor::Hand;
    default: return ECursor::Arrow;
  }
}

void SetToolboxCursor(sLONG kind, WindowID window) {
  gToolboxCursor = kind;
  IWindowServer* server = window ? GetWindowServer() : nullptr;
  if (server) server->SetCursor(window, CursorForToolboxKind(kind));
}

sLONG GetToolboxCursor() { return gToolboxCursor; }

}  // namespace nexa
