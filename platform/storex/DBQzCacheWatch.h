#pragma once
// The engine's cache report and its watch: between a start and a stop the changes of the cache
// budget are counted, and the report text gives the budget, the share floor and, while watched,
// the changes seen.
#include "platform/storex/CDBQzManager.h"

namespace nexa {

void StartCacheWatch(CDBQzManager& manager);
void StopCacheWatch(CDBQzManager& manager);
VString GetCacheReport(const CDBQzManager& manager);

// Called by the manager with each budget change.
void NoteCacheBudgetChange();

}  // namespace nexa
