#pragma once
// The host's virtual structure services for plug-ins: the real table and field behind the
// positions the application shows, the positions of real ones, and tables and fields by the
// names the application gives them.
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchVirtualStructureSelector(int16_t selector, QzHostCallBlock* block, calcblock* calc);
