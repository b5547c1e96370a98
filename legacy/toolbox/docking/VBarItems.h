#pragma once
// The items tool bars and status bars build from the kinds of their records.
#include <utility>
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VControlRecord;
class VFrame;
class VPainter;
class VResourceFile;
class VView;

constexpr uLONG kTypeBar = 0x58424152;      // 'XBAR'
constexpr uLONG kTypeDockList = 0x58444F4B;  // 'XDOK'
constexpr uLONG kKindPushButton = 0x58425554;  // 'XBUT'
constexpr uLONG kKindGroup = 0x58475250;       // 'XGRP'
constexpr uLONG kKindTab = 0x58544142;         // 'XTAB'
constexpr uLONG kKindEmptySpace = 0x58545350;  // 'XTSP'
constexpr uLONG kKindMenuButton = 0x584D4255;  // 'XMBU'

// The item of a kind under the parent, built from its record of that number; null for a kind
// the bars do not build themselves (the choosers of line widths and patterns only on tool bars).
VFrame* NewBarItem(VView* parent, VPainter* painter, VResourceFile* file, uLONG kind, sWORD number, bool toolBar);

// The engine's current process (-1 without an engine): the owner of the bars made now.
sLONG CurrentEngineProcess();

// The (kind, number) pairs of a record's item list: the count at countAt, six bytes an item
// after it, at most those wholly inside the record.
std::vector<std::pair<uLONG, sWORD>> ReadBarItems(const VControlRecord& record, sLONG countAt);

}  // namespace oldbox
