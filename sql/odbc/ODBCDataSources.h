#pragma once
// The data sources the ODBC driver manager knows, by name with their descriptions.
#include <vector>

#include "platform/fundus/VString.h"

// Kind 1 the user's sources, 2 the system's, any other both. False when the driver manager
// cannot be reached; the lists hold what was read up to a failure.
bool ListODBCDataSources(nexa::sLONG kind, std::vector<nexa::VString>& outNames,
                         std::vector<nexa::VString>& outDescriptions);
