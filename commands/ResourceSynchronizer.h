#pragma once
// Synchronize resources brings a client's copy of its server's Resources folder up to date. The
// folder's client lives above the commands: the program installs it when it connects.
#include "platform/fundus/Kernel.h"

class VQzDatabase;

// The copy of DATABASE's Resources folder made current; VE_OK when there is none to follow.
using ResourceSynchronizer = nexa::VError (*)(VQzDatabase* database);
void SetResourceSynchronizer(ResourceSynchronizer synchronizer);
