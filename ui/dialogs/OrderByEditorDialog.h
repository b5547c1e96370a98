#pragma once
// The order-by editor: the form "Order By" of the program's dialogs on a working copy of a
// table's sort lines. The table's fields are listed in "tFields" and the lines in
// "tSortedFields"; a field is added once ("bOne", or a double-click), lines are removed one by
// one or all, and a click in the rightmost 16 units of a line turns its direction over. The
// caller's lines change only when the editor is accepted.
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VSortLines;

// True when accepted; the lines are then the ones edited.
bool RunOrderByEditor(VDBQzTableProxy* table, VSortLines& lines, nexa::sLONG flags, QzWindowRef parent);
