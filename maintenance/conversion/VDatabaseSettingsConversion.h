#pragma once
// The database settings of a structure of the previous format (small legacy resources, one per
// option, and fields of the main record) as preference values of the new structure.
#include <vector>

#include "maintenance/conversion/VDatabaseConverter2004.h"

namespace nexa {
class VPreferences;
}

// The cache's flush delay, from ticks: whole minutes as a number, else seconds followed by "s".
nexa::VString FlushDelayText(nexa::sLONG ticks);

// Converts every setting the old structure holds into the settings, each stored only where it
// differs from the parent's default unless its row says otherwise; engineMinimumCache is the
// engine's own smallest cache, in bytes.
bool ConvertDatabaseSettings(const VLegacyResourceReader& old, nexa::sLONG major, nexa::sLONG minor,
                             nexa::VPreferences* settings, nexa::sLONG8 engineMinimumCache);
// The SQL server's options and the default user of the previous format.
void ConvertLegacySettings(const VLegacyResourceReader& old, nexa::VPreferences& settings);
void ConvertMainRecordSettings(nexa::sLONG major, nexa::VPreferences& settings, const std::vector<nexa::uBYTE>& main);
