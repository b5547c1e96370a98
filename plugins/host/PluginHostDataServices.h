#pragma once
// The host's data services for plug-ins: tables, fields and their descriptions, the current
// selection and its records, the values of the current record's fields, and project methods
// by name, through the process of the calling method.
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchDataService(int16_t selector, QzHostCallBlock* block, calcblock* calc);
