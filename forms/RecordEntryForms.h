#pragma once
// The forms that the entry commands show: a table's input form for one record and the list form
// of a table's selection. They are modal in the calling process. Without a window to show them
// in (headless), the entry is cancelled: they answer false and a new record is not kept.
#include "app/base/VQzWindowManager.h"
#include "platform/fundus/Kernel.h"

#include "platform/fundus/VObject.h"

class VCurrentForm;
class VDBQzTableProxy;
class VDBTableContext;
struct ValueCell;

constexpr nexa::sLONG kNewRecordNumber = -3;

// The table's input form for the record (kNewRecordNumber: the new record the table context
// holds); true when the entry was validated.
bool ShowRecordInputForm(VDBQzTableProxy* table, nexa::sLONG recordNumber, nexa::sLONG tableNumber,
                         nexa::sLONG pages, nexa::sLONG options, bool withMenuBar);
// The table's selection in its list form; `modify` 0 shows it for display, 1 for modification;
// `selectionMode` 0 to 2. True when the list was validated.
bool ShowSelectionListForm(nexa::sLONG tableNumber, nexa::sLONG modify, bool firstStar, bool secondStar,
                           nexa::sLONG selectionMode, bool listEntry);
// The table context's form of a slot (0 input, 1 output): the one chosen for it, else the
// table's default form of that kind, else its first form.
nexa::VRefPtr<VCurrentForm> TableFormOfSlot(VDBTableContext* context, int slot);
// Tells that the context's current record is locked by another process (and by whom, when known).
void AlertRecordInUse(VDBTableContext* context, QzWindowRef window);
// A unique field's value that a record other than `recordNumber` already holds: the alert naming
// the field is shown, its text is put in `outMessage` when given, and the answer is true.
bool RefuseValueHeldElsewhere(VDBTableContext* context, nexa::sLONG field, const ValueCell* value,
                              nexa::sLONG recordNumber, nexa::VString* outMessage = nullptr);
