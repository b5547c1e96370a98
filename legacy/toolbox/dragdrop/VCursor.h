#pragma once
// The process-wide mouse cursor of the legacy toolbox, chosen by number: -2 the starting value
// (shows 4), -1 stored without changing what is shown, 0 the arrow, 1 to 4 the standard
// cursors, above 4 a cursor of the toolbox (601 dragging data, drawn from its 'CURS' resource;
// 9001 to 9011 resizing, the window server's arrows). In the program it is shown on the window
// server; a toolbox that runs in a plug-in (no engine delegate, a host to call) asks its host to
// show it.
#include "legacy/toolbox/core/VObject.h"
#include "platform/winsys/WindowServer.h"

namespace oldbox {

class VCursor : public VObject {
 public:
  VCursor() = default;

  void Set(sLONG number, bool force);
  sLONG Get() const { return fCurrent; }
  void Show(bool flag);
  void Obscure();
  // 1 -> 9001; 2, 3 -> 9004; 4, 5 -> 9003; 6, 9 -> 9005; 7, 8 -> 9006; others 0.
  static sLONG GetResizeCursor(sLONG kind);
  // 9005 and 9006 trade places; others stay.
  void MirrorDiagonalCursor();
  // What the window server shows for a number.
  static nexa::ECursor WinsysCursorFor(sLONG number);
  nexa::ECursor GetShown() const { return fShown; }
  // The 'CURS' resource of the number (the host's file first, then the toolbox's), for the numbers
  // the window server has no shape of; false when there is none.
  static bool LoadImage(sLONG number, nexa::WSCursorImage& out);
  // The cursor a host of plug-ins is asked for: its arrow, text beam, cross, busy watch or resize
  // arrows, or the number itself (a cursor of the plug-in's, which the host shows as its nearest
  // shape).
  static sLONG HostCursorFor(sLONG number);

  // The toolbox's one cursor, made at start-up; null before.
  static VCursor* GetProcessCursor();
  static void SetProcessCursor(VCursor* cursor);

 private:
  void ShowNumber(sLONG number);

  sLONG fCurrent = -2;
  bool fShownOnce = false;
  sLONG fSecond = 0;
  nexa::ECursor fShown = nexa::ECursor::Arrow;
  bool fHasImage = false;
  nexa::WSCursorImage fImage;
};

}  // namespace oldbox
