#pragma once
// The application server in the program's run (qzserver): started once the database opened,
// serving until SIGTERM or SIGINT or a quit, then stopped in order before the quit process runs.
#include <string>

struct QzCommandLine;
class VQzCoreApplication;

void SetServerCommandLine(const QzCommandLine& commandLine);
// Replaces the login dialog of the database's opening (after the program's services are installed).
void InstallServerLogin();
bool IsServerRun();
// Signs each file of the client-update folder with the installation's key (FILE.sig beside it):
// clients take an update only when it carries the signature of their server. With a built client
// folder, a whole copy of it is offered first (archive and "info.json"). The exit status.
int SignOfferedClientUpdate(const std::string& clientFolder);
// One turn of the serving loop's events: the commands posted to it run ('OpMo' opens the
// administration window, again after the administrator closed it; 'ClMo' and 'cALL' close it).
// True when a command was taken.
bool TakeServerCommand(unsigned long sleepTicks);
// Answers false when the server could not start (the run then fails).
bool RunApplicationServerUntilStopped(VQzCoreApplication& app);

class VRequestLogger;
// The request log of the database being served; null outside a server run.
VRequestLogger* GetServerRequestLogger();
// The restart operation of a plain restart: the server comes back on the same files.
inline constexpr const char* kServerRestartOperation = "Restart";
// The served data file is compacted once the server stopped and the database closed, then the
// server restarts on it. False when one is already waiting.
bool ScheduleServedDataCompaction(const std::string& dataFile);
bool IsServedDataCompactionWaiting();
// The shutdown that was to make room for it was cancelled: the server goes on serving the data.
void CancelServedDataCompaction();
namespace nexa {
class VValueBag;
}
// Once the server stopped: the restart its shutdown asked for (a data-file swap keeps its file),
// else a plain one when a compaction waits.
void RestartAfterServing(VQzCoreApplication& app, const nexa::VValueBag* operation);
// Between the quit process and the restart: the waiting compaction, when there is one.
void RunScheduledDataCompaction();
