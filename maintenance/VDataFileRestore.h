#pragma once
// The data file replaced at open when it cannot be used: by its last backup, or, without one,
// rebuilt from its journal. Installed as the open sequence's restore step.
#include "platform/fundus/VString.h"

class VQzDatabase;
class VDatabaseStartupParameters;

// 0 the data file is open again, -128 abandoned quietly (the user stopped it from its progress:
// nothing changed), 5 no restore was possible or it was refused, 6 the journal's integration
// failed. Each attempt leaves a block in the backup journal. The new data file is built aside and
// takes the current one's place only once whole (VRollback.h).
nexa::sWORD RestoreAndIntegrateJournal(VQzDatabase& database, const nexa::VString& dataPath,
                                       VDatabaseStartupParameters* parameters);
