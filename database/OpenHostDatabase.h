#pragma once
// Opening the host database: the main road (OpenHostDatabase), the maintenance road that the
// data tools take (OpenDatabaseApplication), and the program-wide state the open sets.
#include "database/VQzDatabase.h"

// Opens the host database that the start-up parameters name and publishes it as the current
// application database; null when a step failed (its errors, or error -10509, were shown).
nexa::VRefPtr<VQzDatabase_application_impl> OpenHostDatabase(VDatabaseStartupParameters* parameters,
                                                             bool interpretedRequest);
// The same after a check of the parameters' structure and data files.
nexa::VRefPtr<VQzDatabase_application_impl> OpenHostDatabaseChecked(VDatabaseStartupParameters* parameters);
// The check: the structure file exists and is a file; a data file that is named exists or is to
// be created.
bool CheckStructureFile(const VDatabaseStartupParameters& parameters);

// What the maintenance road writes into the log of the data tools that asked for it.
class IDatabaseOpenLog {
 public:
  virtual ~IDatabaseOpenLog();
  // The localized string (list, index) with its Name and Name2.
  virtual void WriteLogMessage(nexa::sLONG list, nexa::sLONG index, const nexa::VString& name,
                               const nexa::VString& name2) = 0;
  virtual void WriteLogWarning(nexa::sLONG list, nexa::sLONG index, const nexa::VString& name,
                               const nexa::VString& name2) = 0;
  virtual bool MayOpenStructureWritable() const = 0;
};

// The maintenance road: the named steps "OpenDBQz" to "Init_Lists"; the first that fails writes
// 8011/11 with its name into the log. The database is not published.
nexa::VRefPtr<VQzDatabase_application_impl> OpenDatabaseApplication(VDatabaseStartupParameters* parameters,
                                                                    IDatabaseOpenLog* log);

// Program-wide state of the open.
bool IsDatabaseOpen();
void SetDatabaseOpen(bool open);
// Reset to 0 by the open's after-open step, set by the data file step; -128: the open was
// abandoned and the user already told.
nexa::sWORD GetOpenResultCode();
void SetOpenResultCode(nexa::sWORD code);
// The host database's parameter resource while it is open (not owned); null when none.
const VParameterData* GetCurrentParameterResource();
void SetCurrentParameterResource(const VParameterData* resource);
// The offset the method and form editors read: 50 or 0.
nexa::sWORD GetEditorOffset();
void SetEditorOffset(nexa::sWORD offset);
