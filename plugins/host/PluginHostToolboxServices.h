#pragma once
// Services only the program can give the legacy toolbox and Unicode-path plug-ins: pictures the
// host makes for the caller, localized strings, the clipboard scrap, work on the main task,
// language commands, memory blocks, a plug-in's resource files, pictures written to files and
// the colour picker. Reached only through the Unicode call block.
#include <cstdint>

#include "plugins/sdk/QzPluginInterface.h"

class calcblock;
namespace nexa {
class VPicture;
}

// True when the selector is one of these services (answered, errors in the block).
bool DispatchToolboxServiceSelector(int16_t selector, QzHostCallBlockUni& block, calcblock* calc);

// The pictures handed out in the first object slot and not yet deleted: a slot holding anything
// else is treated as empty.
bool IsHandedOutPicture(const void* picture);
// A new picture handed out (adopted), kept until the caller deletes it (620).
nexa::VPicture* HandOutPicture(nexa::VPicture* picture);
