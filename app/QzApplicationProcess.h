#pragma once
#include <string>
// The application process: the language process that chooses the structure and data files,
// opens the host database and runs its start-up method; and the quit of the database, which
// runs its exit method and closes it.
#include "database/VQzDatabase.h"

struct QzCommandLine;

// Installs the services that the database object uses of the subsystems above it.
void InstallDatabaseServices();

// The start-up parameters of a command line: its structure file, and its data file when one is
// named (a data file that does not exist yet is to be created).
nexa::VRefPtr<VDatabaseStartupParameters> MakeStartupParameters(const QzCommandLine& commandLine);
// The parameters a run asked the next one to open with (a restart into the maintenance center);
// null when none. Taken once.
nexa::VRefPtr<VDatabaseStartupParameters> TakeNextRunParameters();
// Ends the run, and the next one opens with these parameters.
void RequestNextRun(VDatabaseStartupParameters* parameters);
// The application opened again on that structure and data file (the structure opener's offer).
void ReopenApplicationWith(const nexa::VString& structure, const nexa::VString& data);

// The outcome of one application process.
struct QzApplicationRun {
  bool opened = false;
  bool refused = false;  // opened, but the server serves another structure: nothing of it ran
  nexa::VRefPtr<VDatabaseStartupParameters> restart;  // parameters of the next run, when asked
};

// Starts the application process for these parameters; it opens the host database and runs its
// start-up method. The outcome is written when the process ends. The process number, or -1.
nexa::sLONG StartApplicationProcess(VDatabaseStartupParameters* parameters, QzApplicationRun* outcome);
// Once the start-up method ran, the application process shows the Execute Method dialog.
void SetExecuteMethodAtStart(bool on);
// Once the start-up method ran, the application process shows the picture library editor.
void SetPictureLibraryAtStart(bool on);
// The design mode and the editor it shows first (empty: none).
void SetDesignModeAtStart(bool on, const std::string& editor);
// The database opens in the user mode; its Test Application starts the application.
void SetUserModeAtStart(bool on);
// Starts the application process of a run without a database: the user-mode window with the
// standard menu bar until a quit, or until the start-up setting or the open dialog chose a
// database, which the process leaves in outChosen (not owned; it must outlive the process) for the
// caller to open. The process number, or -1.
struct QzDatabaseFiles;
nexa::sLONG StartWithoutDatabaseProcess(QzDatabaseFiles* outChosen);
// Starts the process that runs the exit method of the open host database and closes it.
nexa::sLONG StartQuitProcess();

// Closes the host database: the program-wide references are cleared and the object released,
// which runs its close sequence.
void CloseHostDatabase();
// The application's quit has begun (its quit process runs).
bool IsQuitBegun();
// The host database opened by the application process; null when none is open.
VQzDatabase_application_impl* GetHostDatabase();
