#pragma once
// The database a run without a structure file opens at start: the start-up setting of the
// program's settings, and the database opened last, which the program's settings keep.
#include <string>

#include "platform/fundus/Kernel.h"

struct QzDatabaseFiles {
  std::string structure;  // empty: none
  std::string data;       // empty: the structure's own
};

// "startup_mode" of "general/automatisms" in the user's program settings: 1 and 3 the
// open-database dialog, 2 the last database again, 4 (the default) nothing.
nexa::sLONG ReadStartupMode();
// Kept in the program settings at each opening; a failed write loses only the memory of it.
void RememberLastDatabase(const QzDatabaseFiles& files);
// The database opened last, when its structure file still exists.
bool ReadLastDatabase(QzDatabaseFiles& outFiles);
// The database chosen in the program's "OpenDatabase" dialog (the one opened last proposed);
// false when cancelled, or at once when nobody can act.
bool ChooseDatabaseToOpen(QzDatabaseFiles& outFiles);
