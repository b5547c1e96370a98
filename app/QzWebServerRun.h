#pragma once
// The web server in the program's run: attached when the database opens (and started when its
// settings say so), and kept serving after the last process ends, until SIGTERM or SIGINT or a
// quit; then it stops before the quit process runs.
class VQzCoreApplication;

// The port of the command line's --web (-1: none): the server starts at opening on it.
void SetCommandLineWebPort(int port);
void AttachWebServerAtOpening();
// SIGTERM and SIGINT ask for the ordered quit (outside service mode, where the service manager's
// controls do); the run loops test the request.
void InstallStopSignalHandlers();
bool IsStopSignalled();
// Says once on standard error which signal ended the run, when one did.
void ReportStopSignal();
void RunWhileWebServerListens(VQzCoreApplication& app);
