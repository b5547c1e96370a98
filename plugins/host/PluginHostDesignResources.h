#pragma once
// The design resources of the open database as legacy code reaches them: the stores of its
// pseudo-resource manager named by number (see CPseudoResManager::GetStore), and the services
// the legacy toolbox asks on its own entry with a classic block (store number in param1, flag,
// name, handle, error, type in long1, id in long2).
#include "platform/fundus/Kernel.h"
#include "plugins/sdk/QzPluginInterface.h"

class CPseudoResContainer;
class CPseudoResManager;

// The manager the numbers name stores of: the one set, else the current database's; null when
// there is neither.
CPseudoResManager* GetDesignResourceManager();
// Null goes back to the current database's.
void SetDesignResourceManager(CPseudoResManager* manager);
CPseudoResContainer* GetDesignStore(nexa::sLONG number);

// Answers services 310 (add), 314 (release), 315 (detach), 316 (changed), 322 (lock, unlock),
// 348 (flush), 384 (make current) and 392 (unique id), by their positive number; false for any
// other (the types, 326, are the host's ordinary service). The block carries raw handles: only
// the toolbox's own entry may come here.
bool DispatchDesignResourceService(int16_t service, QzHostCallBlock* block);
