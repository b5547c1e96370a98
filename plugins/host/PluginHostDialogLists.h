#pragma once
// Host services on the hierarchical lists of a plug-in's dialog (a dialog of service 201): a list
// of the database's tables, each with its fields (235), the table and field of its selected item
// (238), selecting the item of a table and field (263), and its items by position (517, 528,
// 529). The list lives in a dialog variable that holds the list's number; the dialog is long1
// and the variable's name the zero-terminated string (the Unicode string on the Unicode path).
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchDialogListSelector(int16_t selector, QzHostCallBlock* block, const QzHostCallBlockUni* unicode,
                                calcblock* calc);
