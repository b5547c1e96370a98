#pragma once
// The case tables ('lwrn', 'lwra', 'uprn', 'upra') and the character-set tables ('uset' 0 to 3)
// of the international settings, made from ICU's character properties, in the machine's byte
// order as the settings read them. The 'n' tables map case; the 'a' tables also drop the
// accents of what they map. The sets: 0 letters, 1 digits, 2 white space, 3 punctuation.
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

std::vector<uBYTE> BuildCaseTable(uLONG type);
std::vector<uBYTE> BuildCharSetTable(sLONG set);

}  // namespace oldbox
