#pragma once
// The forms that the entry commands show: a table's input form for one record and the list form
// of a table's selection. They are modal in the calling process. Without a window to show them
// in (headless), the entry is cancelled: they answer false and a new record is not kept.
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VDBTableContext;

constexpr nexa::sLONG kNewRecordNumber = -3;

// The table's input form for the record (kNewRecordNumber: the new record the table context
// holds); true when the entry was validated.
bool ShowRecordInputForm(VDBQzTableProxy* table, nexa::sLONG recordNumber, nexa::sLONG tableNumber,
                         nexa::sLONG pages, nexa::sLONG options, bool withMenuBar);
// The table's selection in its list form; `modify` 0 shows it for display, 1 for modification;
// `selectionMode` 0 to 2. True when the list was validated.
bool ShowSelectionListForm(nexa::sLONG tableNumber, nexa::sLONG modify, bool firstStar, bool secondStar,
                           nexa::sLONG selectionMode, bool listEntry);
// Tells that the context's current record is locked by another process (and by whom, when known).
void AlertRecordInUse(VDBTableContext* context, QzWindowRef window);
