#pragma once
// Host services 200 to 252, 248, 249/250 and the file dialog for plug-ins, answered by the
// installed dialog service (see IQzPluginDialogService.h and the plug-in interface's header).
#include "plugins/sdk/QzPluginInterface.h"

// True when the selector is one of these services (the block then holds the answer).
bool DispatchDialogSelector(int16_t selector, QzHostCallBlock* block);
