#pragma once
#include "platform/fundus/Kernel.h"

class IListContext;

// Sends the list's user to the record form: a new record (add) or the row's (-1: the row of the
// record a record form open over the list shows), for modification when the mode flag is set.
// A record form already open over the list takes it once its own record is kept (nothing changes
// when it cannot be); otherwise, once the list let go of its entry, a record form opens over the
// list. True when a record form shows the record (one run here: when its entry was accepted).
bool EditListRow(IListContext& list, bool add, nexa::sLONG row, bool modeFlag, nexa::sLONG optionA,
                 nexa::sLONG optionB);
