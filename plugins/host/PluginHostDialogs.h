#pragma once
// Host services 200 to 252, 248, 249/250 and the file dialog for plug-ins, answered by the
// installed dialog service (see IQzPluginDialogService.h and the plug-in interface's header).
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer); calc is the
// calling method's, for the structure it sees.
bool DispatchDialogSelector(int16_t selector, QzHostCallBlock* block, calcblock* calc = nullptr);

// The same variable services on the Unicode block (211, 212, 218, 228, 229, 308, 309, 331-333,
// 516): the name in its second wide string, texts in its first or in its text payload. False
// for the others, which the legacy block's services then answer.
bool DispatchUnicodeDialogSelector(int16_t selector, QzHostCallBlockUni* block);

// 206 of the legacy toolbox: the variable named by the Unicode string of the dialog in long1 takes
// a copy of the value cell at the handle, an address only the toolbox's own entry may give.
void SetDialogVariableFromToolboxCell(QzHostCallBlockUni& block);
