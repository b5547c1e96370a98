#pragma once
// The legacy picture kinds: the table between kind numbers and format codes, and the factories
// of empty picture data and format parsers. The picture classes belong to the legacy graphics
// toolbox; the factories make only those built so far.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VValue;
class VStream;
class VPictureParser;

// The kind read from a format code, 0 for any other code.
sLONG GetPictureKind(uLONG formatCode);
// The code a kind is written with, 0 for kinds not written.
uLONG GetPictureFileType(sLONG kind);
// An empty picture data of the kind (the caller owns it); null for kinds without one.
VValue* NewPictureData(sLONG kind);
// A parser of the kind reading from the stream (the caller owns it); null for kinds without one.
VPictureParser* NewPictureParser(sLONG kind, VStream* stream, bool flag);
// Cuts the component size of a QuickDraw picture's direct pixel maps to 8 bits, in place (some
// drawing paths take no wider components); true when something changed.
bool LimitDirectBitsValue(VHandle picture);

}  // namespace oldbox
