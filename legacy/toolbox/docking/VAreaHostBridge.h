#pragma once
// What plug-in views ask of the host that shows their areas, through the engine's entry point
// with the host's selectors: redraw an area at once (-714), pass an area's reference (-716),
// select an area by name (-306), whether an area takes a drag (544), whether shortcuts pass
// on to the host (535, answer 2), the screen query (-178) and the preference resource file
// (-334). Without an entry point every request answers as a host that has nothing.
//
// The call block: the area reference in the handle field, as the host's area selectors take it
// (1 in long1 asks for the redraw at once); a flag or mode in param1; a rectangle in long2
// (left), long3 (top), long4 (width) and longValue (height) with flag2 set; a name in the
// Unicode name; answers in longValue (and flag for the screen query), the preference file's
// path in the Unicode string.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VRect;
class VResourceFile_rw;
class VString;

enum : sWORD {
  kHostScreenInfo = -178,
  kHostDeclareArea = -221,
  kHostSelectArea = -306,
  kHostPrefsFile = -334,
  kHostRedrawArea = -714,
  kHostPassAreaReference = -716,
  kHostPassesShortcuts = 535,
  kHostAcceptsDrag = 544,
};

class VAreaHostBridge {
 public:
  static void RedrawArea(sLONG areaReference, sLONG flag, const VRect* rect);
  static void PassAreaReference(sLONG areaReference);
  static void SelectArea(const VString& name, sLONG mode);
  static bool AcceptsDrag(sLONG areaReference, void* dragContext);
  static bool PassesShortcuts();
  static void GetScreenInfo(sLONG& flag, sLONG& value);
  // The host's preference file (opened, created when missing), null when the host has none; it
  // goes back through ClosePrefsResFile.
  static VResourceFile_rw* OpenPrefsResFile();
  static void ClosePrefsResFile(VResourceFile_rw* file);
};

}  // namespace oldbox
