#pragma once
// The question asked before a modified record is left: the form "SaveRecord" of the program's
// dialog database, answered by its buttons "bSave", "bDontSave" and "bCancel".
#include "platform/fundus/Kernel.h"

// 1 save, 5 do not save, 3 cancel (the record stays open); 0 when the question cannot be shown.
nexa::sLONG AskSaveRecord();
