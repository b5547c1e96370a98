#pragma once
// The fonts the system reported, by face name, so that code knowing only a name reaches a
// font's description. Filled when the system services list the font families; names compare
// without regard to case.
#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

class VString;

struct VFontRecord {
  // Zero-terminated; at most 31 characters, as the face-name field holds.
  UniChar faceName[32] = {};
  // 2 or more: an outline face.
  uBYTE outPrecision = 0;
};

// The registered record of the face; with create, a new record (zeros but the name) when none.
VFontRecord* FindFont(const VString& name, bool create);
// Registers a face reported by the system (kept once).
VFontRecord* RegisterFont(const VString& name, uBYTE outPrecision);
sLONG CountRegisteredFonts();
// Fills the registry where it is first read, not now (listing the families reads the font
// configuration, which a run that never asks need not). Freeing the registry drops it.
void DeferFontRegistryFill(void (*fill)());
void FreeFontRegistry();

}  // namespace oldbox
