#pragma once
// The database settings of a structure of the previous format (small legacy resources, one per
// option, and fields of the main record) as preference values of the new structure.
#include <map>
#include <vector>

#include "maintenance/conversion/VDatabaseConverter2004.h"

namespace nexa {
class VPreferences;
}
class CPseudoResContainer;

// The cache's flush delay, from ticks: whole minutes as a number, else seconds followed by "s".
nexa::VString FlushDelayText(nexa::sLONG ticks);

// Converts every setting the old structure holds into the settings, each stored only where it
// differs from the parent's default unless its row says otherwise; engineMinimumCache is the
// engine's own smallest cache, in bytes. The new store, when given, holds the web hosts the
// resource copy wrote.
bool ConvertDatabaseSettings(const VLegacyResourceReader& old, nexa::sLONG major, nexa::sLONG minor,
                             nexa::VPreferences* settings, nexa::sLONG8 engineMinimumCache,
                             CPseudoResContainer* newStore = nullptr);
// The default web host of a web server ('vhos' 1, or 101 for the remote one, in the new store) as
// its host setting, when its web folder or home page is not the default one.
void ConvertWebHostSettings(CPseudoResContainer& store, bool remote, nexa::VPreferences& settings);
// The SQL server's options and the default user of the previous format.
void ConvertLegacySettings(const VLegacyResourceReader& old, nexa::VPreferences& settings);
void ConvertMainRecordSettings(nexa::sLONG major, nexa::VPreferences& settings, const std::vector<nexa::uBYTE>& main);
// The group numbers of the previous format in the converted store: the SQL schema's access
// (old granters 3002 read-only, 3003 read-write, 3004 full, as given) go to the default schema;
// the design access group of the main record becomes "design_acces". False when the store's
// users and groups cannot be loaded.
bool ConvertLegacyGroupSettings(const VLegacyResourceReader& old, const std::map<nexa::sLONG, nexa::sLONG>& schemaAccess,
                                CPseudoResContainer& storage, nexa::VPreferences& settings);
// The cache limits of an old store put in range, with the defaults of later versions: 'mem!' -8,
// -5, -6, -2 and -3 rewritten in the machine's order; 0, or the first failed write's error.
nexa::sWORD NormaliseCacheResources(CPseudoResContainer& store);
