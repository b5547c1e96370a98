#pragma once
// The host's virtual structure services for plug-ins: the real table and field behind the
// positions the application shows, the positions of real ones, and tables and fields by the
// names the application gives them.
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;
class VQzDatabase;
class VVirtualStructure;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchVirtualStructureSelector(int16_t selector, QzHostCallBlock* block, calcblock* calc);

// Positions the application shows to real numbers and back (a field position of 0, or no field:
// the table only). Without a defined structure nothing changes and 0 is answered; else 4001 or
// 4003 for a position or number there is not.
int16_t VirtualToReal(const VVirtualStructure* structure, int16_t& table, int16_t* field);
int16_t RealToVirtual(VQzDatabase* db, const VVirtualStructure* structure, int16_t& table, int16_t* field);
// The database of the calling method's process, else the current one.
VQzDatabase* PluginCallDatabase(calcblock* calc);
