#pragma once
// The host's resource services for plug-ins over the pseudo-resource stores: add, read, name,
// count and remove resources of the structure's store and of opened resource files. Resource
// handles the host answers stay the store's: a plug-in reads them, never disposes of them.
#include "plugins/sdk/QzPluginInterface.h"

class CPseudoResContainer;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchResourceSelector(int16_t selector, QzHostCallBlock* block, const QzHostCallBlockUni* unicode);

// The store a plug-in names by number: 0 the current database's current one, else the store at
// that place of the program's list; null for none.
CPseudoResContainer* PluginResourceContainer(int32_t number);
