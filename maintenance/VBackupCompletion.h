#pragma once
// What a backup leaves behind it besides its archives: the last archive's path stored in the
// structure (resource 'LBKP' 1, and the settings file's path as 'BXPP' 1), and the list of
// completed backups in the user preferences that the restore page offers.
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

class CPseudoResManager;
class VQzDatabase;
namespace nexa {
class VPreferences;
}

// The stored path: one length byte and at most 255 bytes of UTF-8 (cut at a character). On a
// client of a remote server nothing is written and nothing read.
nexa::VError SetStoredLastBackupPath(CPseudoResManager* resources, const std::string& path);
nexa::VError GetStoredLastBackupPath(CPseudoResManager* resources, std::string& outPath);
nexa::VError SetStoredSettingsPath(CPseudoResManager* resources, const std::string& path);
nexa::VError GetStoredSettingsPath(CPseudoResManager* resources, std::string& outPath);
nexa::VError SetStoredLastBackupPath(VQzDatabase& database, const std::string& path);
nexa::VError SetStoredSettingsPath(VQzDatabase& database, const std::string& path);

// The resource's bytes for a path (what the store holds).
std::vector<nexa::uBYTE> MakeStoredPath(const std::string& path);

// Adds the backup to the group "internal_prefs_qz/backup"; with `keepCount` > 0 the oldest
// completions of the same structure and data file beyond that count are removed.
void RecordBackupCompletion(nexa::VPreferences& preferences, const std::string& archive, const std::string& structure,
                            const std::string& data, nexa::sLONG keepCount);
void GetBackupCompletions(const nexa::VPreferences& preferences, std::vector<std::string>& outArchives,
                          std::vector<std::string>& outStructures, std::vector<std::string>& outData);

// The last backup of the open data file: the stored path when that file exists, else the entry
// of the data file in the settings file whose path is stored. A settings file that is missing or
// unreadable, or whose lists do not match, gives VE_STREAM_CANNOT_OPEN and an empty text.
nexa::VError GetLastBackupPath(CPseudoResManager* resources, const std::string& dataPath, std::string& outPath);
nexa::VError GetLastBackupPath(VQzDatabase& database, std::string& outPath);
