#pragma once
// The scope of a host variable's name as a user types it: "$" local, "<>" or the Mac lozenge
// (0xD7) interprocess, no prefix process.
#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

// The scope codes of the host's variable tables.
enum : sLONG { kVariableLocal = 0, kVariableProcess = 1, kVariableInterprocess = 2, kVariableClassify = 10 };

// With kind kVariableClassify: the scope of the length-prefixed name, and the bare name (without
// its prefix) in outName. Any other kind is answered as it is, the name copied unchanged.
// outName holds 256 bytes and may be the name itself.
sLONG ParseVariableNamePrefix(uBYTE* outName, const uBYTE* name, sLONG kind);

}  // namespace oldbox
