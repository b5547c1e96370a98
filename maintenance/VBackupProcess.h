#pragma once
// The language process "BackupProcess" that runs every full backup, and the application's
// periodic look at the backup schedule that starts it.
#include "platform/fundus/Kernel.h"

class VQzDatabase;

// The number of the backup process, 0 when none runs.
nexa::sLONG GetBackupProcessNumber();
// Starts the backup process for the open database unless one runs; its number, or -1.
nexa::sLONG StartBackupProcess();
// What the backup process runs (the full backup of `database`, retried as the settings say), in
// the calling process when no scheduler runs processes.
void RunBackupProcess(VQzDatabase& database);

// The shell's periodic check (at most once every 120 ticks, local databases, not while quitting):
// a changed settings file is read again; a due backup starts the backup process, or, when the
// data file did not change and the settings ask for that, is put off to the next time.
void CheckScheduledBackup(VQzDatabase* database, bool quitting);
// Whether the application runs the check (a backup asked for is then started by it).
bool IsScheduledBackupCheckRunning();
// Forgets what the check saw (a database closed or another one opened).
void ResetScheduledBackupCheck();
