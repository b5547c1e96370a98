#pragma once
// The application server in the program's run (qzserver): started once the database opened,
// serving until SIGTERM or SIGINT or a quit, then stopped in order before the quit process runs.
struct QzCommandLine;
class VQzCoreApplication;

void SetServerCommandLine(const QzCommandLine& commandLine);
// Replaces the login dialog of the database's opening (after the program's services are installed).
void InstallServerLogin();
bool IsServerRun();
// Signs each file of the client-update folder with the installation's key (FILE.sig beside it):
// clients take an update only when it carries the signature of their server. The exit status.
int SignOfferedClientUpdate();
// Answers false when the server could not start (the run then fails).
bool RunApplicationServerUntilStopped(VQzCoreApplication& app);
