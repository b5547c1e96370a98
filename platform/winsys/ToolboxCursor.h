#pragma once
// The cursor kinds of the toolbox (26 the arrow) over the window server's cursors: the kind asked
// last is kept for the program and shown on the window it was asked for.
#include "platform/winsys/WindowServer.h"

namespace nexa {

constexpr sLONG kToolboxCursorArrow = 26;

// The window server's cursor that shows a toolbox kind; kinds without one of their own show the
// arrow.
ECursor CursorForToolboxKind(sLONG kind);
// Keeps the kind and shows it on the window (none: kept only).
void SetToolboxCursor(sLONG kind, WindowID window);
sLONG GetToolboxCursor();

}  // namespace nexa
